// libcrypto is bound when the UI cipher first enciphers: a library that links the cipher and
// never enciphers (the ticket side of the driver) leaves it unloaded, and wiping a secret needs
// no library. This program links the cipher and not libcrypto, so a loaded libcrypto comes from
// the cipher.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "uicipher.h"

namespace {

bool Loaded(const char* soname) {
  void* h = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST(CipherLateBinding, LibcryptoLoadsAtTheFirstCipherCall) {
  ASSERT_FALSE(Loaded(QXV_CRYPTO_LIBRARY)) << "the test must not link libcrypto";

  char secret[] = "pass phrase";
  WipeSecret(secret, sizeof secret);
  for (char c : secret) EXPECT_EQ(c, 0);
  EXPECT_FALSE(Loaded(QXV_CRYPTO_LIBRARY));

  // The first encipherment binds libcrypto, and the text comes back whole.
  const char keyText[] = "0123456789ABCDEFGHIJ";
  char text[128] = "abc";
  const int length = EncryptUiTextAesWithKey(keyText, text, sizeof text, 0, 0);
  EXPECT_GT(length, 3);
  EXPECT_TRUE(Loaded(QXV_CRYPTO_LIBRARY));
  EXPECT_NE(std::string(text, 3), "abc");
  EXPECT_EQ(DecryptUiTextAesWithKey(keyText, text, length, sizeof text, 0, 0), 3);
  EXPECT_STREQ(text, "abc");
}

}  // namespace
