# cmake -DIN=file.txt -DOUT=file.h -DNAME=kName -P embedtext.cmake: the text of IN as a C++
# string constant, so a test compares with the file as it stood when the test was built.
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#pragma once\n"
  "constexpr char ${NAME}[] = R\"embedded(${text})embedded\";\n")
