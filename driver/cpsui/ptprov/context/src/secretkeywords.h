// Keywords whose field holds the ciphertext of a secret (the encryption service of the user
// interface writes it, the job ticket generator decrypts it from the private block). Their
// bytes never travel through a ticket: read for a ticket they give an empty field, and a
// ticket's text is never stored into them.
#pragma once

bool IsCipherTextKeyword(const char* keyword);
