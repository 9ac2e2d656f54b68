# cmake -DIN=file.res -DOUT=file.cpp -P QxvEmbed.cmake: the bytes of IN as exported data.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n"
  "extern \"C\" {\n"
  "__attribute__((visibility(\"default\"), aligned(4))) extern const unsigned char QxvResourceData[];\n"
  "__attribute__((visibility(\"default\"))) extern const unsigned long long QxvResourceSize;\n"
  "__attribute__((aligned(4))) const unsigned char QxvResourceData[${size} + 1] = {\n  ${bytes}0};\n"
  "const unsigned long long QxvResourceSize = ${size};\n"
  "}\n")
