/*
 * Encrypts a string into a versioned blob and opens it again with libsodium's secret box. Both
 * directions first derive the same key by hashing the user's key file together with the machine
 * id, and wipe it after use. Protect may create the key file; Unprotect only reads it, since a
 * fresh key could not open an older blob. The blob holds the header, the nonce, then the box with
 * its authentication tag, and both directions must agree on these offsets.
 */
#include "platform/net/SodiumProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/posix/Log.h"

namespace zelm {

namespace {
constexpr unsigned char kBlobVersion = 1;
constexpr char kBlobMagic[] = "ZP";
constexpr std::size_t kHeader = 3;  // "ZP" and the version
constexpr std::size_t kKeyFileBytes = 32;

// Fills out with the key bytes. With create, a file that cannot be opened is made first, then read
// back from disk, so that a new file passes the same checks as an old one.
bool ReadKeyFile(const std::string& path, unsigned char* out, bool create) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && create) {
        unsigned char fresh[kKeyFileBytes];
        randombytes_buf(fresh, sizeof fresh);
        // O_EXCL never overwrites an existing key file: blobs sealed under the old key could no
        // longer be opened.
        int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made >= 0) {
            const bool ok = write(made, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh);
            // A partly written file is removed, because it would fail the size check below on
            // every later call.
            close(made);
            if (!ok)
                unlink(path.c_str());
        }
        sodium_memzero(fresh, sizeof fresh);
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    // The checks look at the open descriptor, so they concern the very file that is read. Mode
    // 0600 & 077 gives 0 and passes; 0640 leaves 040 and is refused.
    struct stat st {};
    // A key others could read, or one that is not ours, protects nothing: refuse it.
    const bool trusted = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
                         (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeyFileBytes);
    const bool ok = trusted && read(fd, out, kKeyFileBytes) == static_cast<ssize_t>(kKeyFileBytes);
    close(fd);
    if (!trusted) {
        LogLine("the key file %s is not private to this user; it is not used", path.c_str());
    }
    return ok;
}
}  // namespace

SodiumProtection::SodiumProtection(std::string keyFile, std::string machineIdFile)
    : m_keyFile(std::move(keyFile)), m_machineIdFile(std::move(machineIdFile)) {}

bool SodiumProtection::DeriveKey(unsigned char* key, bool create) {
    if (sodium_init() < 0)
        return false;
    unsigned char fileKey[kKeyFileBytes];
    if (!ReadKeyFile(m_keyFile, fileKey, create))
        return false;
    std::ifstream idFile(m_machineIdFile);
    std::stringstream id;
    id << idFile.rdbuf();
    const std::string machine = id.str();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_secretbox_KEYBYTES);
    crypto_generichash_update(&state, fileKey, sizeof fileKey);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(machine.data()),
                              machine.size());
    crypto_generichash_final(&state, key, crypto_secretbox_KEYBYTES);
    sodium_memzero(fileKey, sizeof fileKey);
    return true;
}

std::string SodiumProtection::Protect(const std::string& plain) {
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!DeriveKey(key, true))
        return {};  // nothing stored rather than the clear text
    // A 10-byte text gives 3 + 24 + 16 + 10 = 53 bytes: header, nonce, tag and the encrypted text.
    std::string blob(
        kHeader + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    blob[0] = kBlobMagic[0];
    blob[1] = kBlobMagic[1];
    blob[2] = static_cast<char>(kBlobVersion);
    auto* nonce = reinterpret_cast<unsigned char*>(blob.data() + kHeader);
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key);
    sodium_memzero(key, sizeof key);
    return blob;
}

std::optional<std::string> SodiumProtection::Unprotect(const std::string& data) {
    // The shortest blob is 3 + 24 + 16 = 43 bytes, an empty text. Refusing less keeps the size
    // subtractions below from wrapping around.
    if (data.size() < kHeader + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES ||
        data[0] != kBlobMagic[0] || data[1] != kBlobMagic[1] ||
        static_cast<unsigned char>(data[2]) != kBlobVersion) {
        return std::nullopt;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!DeriveKey(key, false))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.data() + kHeader);
    const std::size_t boxed = data.size() - kHeader - crypto_secretbox_NONCEBYTES;
    std::string plain(boxed - crypto_secretbox_MACBYTES, '\0');
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, boxed, nonce, key) == 0;
    sodium_memzero(key, sizeof key);
    if (!opened)
        return std::nullopt;
    return plain;
}

}  // namespace zelm
