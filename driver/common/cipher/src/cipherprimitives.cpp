// libcrypto calls of the UI cipher. DES lives in OpenSSL's legacy provider, which is loaded into
// a library context of its own so that the process's default context stays as it is.
#include "cipherprimitives.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <mutex>

#include "uicipher.h"

namespace {

bool RunCipher(const EVP_CIPHER* cipher, const BYTE* key, const BYTE* iv, bool encrypt, const BYTE* in, BYTE* out,
               size_t length) {
  if (!cipher || length > 0x7FFFFFFF) return false;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  int written = 0, tail = 0;
  bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(length)) == 1 &&
            EVP_CipherFinal_ex(ctx, out + written, &tail) == 1 && static_cast<size_t>(written + tail) == length;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// Freed when the library that holds this code is unloaded.
struct DesContext {
  OSSL_LIB_CTX* libctx = nullptr;
  EVP_CIPHER* cipher = nullptr;
  ~DesContext() {
    EVP_CIPHER_free(cipher);
    OSSL_LIB_CTX_free(libctx);
  }
};

DesContext& Des() {
  static DesContext context;
  static std::once_flag once;
  std::call_once(once, [] {
    context.libctx = OSSL_LIB_CTX_new();
    if (!context.libctx) return;
    if (!OSSL_PROVIDER_load(context.libctx, "legacy") || !OSSL_PROVIDER_load(context.libctx, "default")) return;
    context.cipher = EVP_CIPHER_fetch(context.libctx, "DES-ECB", nullptr);
  });
  return context;
}

}  // namespace

bool AesCbcRun(const BYTE material[20], bool encrypt, const BYTE* in, BYTE* out, size_t length) {
  BYTE key[32], iv[32];
  unsigned int n = 0;
  bool ok = EVP_Digest(material, 10, key, &n, EVP_sha256(), nullptr) == 1 &&
            EVP_Digest(material + 10, 10, iv, &n, EVP_sha256(), nullptr) == 1 &&
            RunCipher(EVP_aes_256_cbc(), key, iv, encrypt, in, out, length);
  WipeSecret(key, sizeof key);
  WipeSecret(iv, sizeof iv);
  return ok;
}

bool DesEcbRun(const BYTE key[8], bool encrypt, const BYTE* in, BYTE* out, size_t length) {
  return RunCipher(Des().cipher, key, nullptr, encrypt, in, out, length);
}

bool CipherRandomBytes(BYTE* out, size_t length) {
  return length <= 0x7FFFFFFF && RAND_priv_bytes(out, static_cast<int>(length)) == 1;
}

void WipeSecret(void* data, size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}
