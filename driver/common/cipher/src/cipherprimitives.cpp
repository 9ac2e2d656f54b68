// libcrypto calls of the UI cipher. DES lives in OpenSSL's legacy provider, which is loaded into
// a library context of its own so that the process's default context stays as it is.
// libcrypto is bound by its soname at the first cipher or random call (qxvlatebind.h): the
// libraries that link the cipher mostly never encrypt (a ticket conversion does not), and
// binding libcrypto whole at their load is a large part of their start.
#include "cipherprimitives.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <mutex>

#include "qxvlatebind.h"
#include "uicipher.h"
#include "winmem.h"

namespace {

#define QXV_CRYPTO_FUNCTIONS(X)                                                                                       \
  X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_set_padding) X(EVP_CipherInit_ex) X(EVP_CipherUpdate) \
  X(EVP_CipherFinal_ex) X(EVP_CIPHER_fetch) X(EVP_CIPHER_free) X(EVP_Digest) X(EVP_sha256) X(EVP_aes_256_cbc)         \
  X(OSSL_LIB_CTX_new) X(OSSL_LIB_CTX_free) X(OSSL_PROVIDER_load) X(OSSL_PROVIDER_unload) X(RAND_priv_bytes)

struct CryptoApi {
  QXV_CRYPTO_FUNCTIONS(QXV_LATE_POINTER)
};

const CryptoApi& Crypto() {
  return qxvlate::LateApi<CryptoApi>(QXV_CRYPTO_LIBRARY, [](CryptoApi& api, void* library, const char* file) {
    QXV_CRYPTO_FUNCTIONS(QXV_LATE_BIND_MEMBER)
  });
}

bool RunCipher(const EVP_CIPHER* cipher, const BYTE* key, const BYTE* iv, bool encrypt, const BYTE* in, BYTE* out,
               size_t length) {
  if (!cipher || length > 0x7FFFFFFF) return false;
  const CryptoApi& api = Crypto();
  EVP_CIPHER_CTX* ctx = api.EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  int written = 0, tail = 0;
  bool ok = api.EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
            api.EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            api.EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(length)) == 1 &&
            api.EVP_CipherFinal_ex(ctx, out + written, &tail) == 1 && static_cast<size_t>(written + tail) == length;
  api.EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// Freed when the library that holds this code is unloaded; libcrypto was bound when the context
// was made, and stays loaded for the life of the process.
struct DesContext {
  OSSL_LIB_CTX* libctx = nullptr;
  OSSL_PROVIDER* legacy = nullptr;
  OSSL_PROVIDER* base = nullptr;
  EVP_CIPHER* cipher = nullptr;
  ~DesContext() {
    if (!libctx) return;
    const CryptoApi& api = Crypto();
    api.EVP_CIPHER_free(cipher);
    if (legacy) api.OSSL_PROVIDER_unload(legacy);
    if (base) api.OSSL_PROVIDER_unload(base);
    api.OSSL_LIB_CTX_free(libctx);
  }
};

DesContext& Des() {
  static DesContext context;
  static std::once_flag once;
  std::call_once(once, [] {
    const CryptoApi& api = Crypto();
    context.libctx = api.OSSL_LIB_CTX_new();
    if (!context.libctx) return;
    context.legacy = api.OSSL_PROVIDER_load(context.libctx, "legacy");
    context.base = api.OSSL_PROVIDER_load(context.libctx, "default");
    if (!context.legacy || !context.base) return;
    context.cipher = api.EVP_CIPHER_fetch(context.libctx, "DES-ECB", nullptr);
  });
  return context;
}

}  // namespace

bool AesCbcRun(const BYTE material[20], bool encrypt, const BYTE* in, BYTE* out, size_t length) {
  BYTE key[32], iv[32];
  unsigned int n = 0;
  const CryptoApi& api = Crypto();
  bool ok = api.EVP_Digest(material, 10, key, &n, api.EVP_sha256(), nullptr) == 1 &&
            api.EVP_Digest(material + 10, 10, iv, &n, api.EVP_sha256(), nullptr) == 1 &&
            RunCipher(api.EVP_aes_256_cbc(), key, iv, encrypt, in, out, length);
  WipeSecret(key, sizeof key);
  WipeSecret(iv, sizeof iv);
  return ok;
}

bool DesEcbRun(const BYTE key[8], bool encrypt, const BYTE* in, BYTE* out, size_t length) {
  return RunCipher(Des().cipher, key, nullptr, encrypt, in, out, length);
}

bool CipherRandomBytes(BYTE* out, size_t length) {
  return length <= 0x7FFFFFFF && Crypto().RAND_priv_bytes(out, static_cast<int>(length)) == 1;
}

// Wiping needs no library: a store the compiler may not leave out, as OPENSSL_cleanse is.
void WipeSecret(void* data, size_t size) {
  if (data && size) SecureZeroMemory(data, size);
}
