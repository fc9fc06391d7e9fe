#include "platform/win32/DpapiProtection.h"

#include "platform/win32/Win32Api.h"

#include <wincrypt.h>

namespace zelm {

namespace {
DATA_BLOB BlobOf(const std::string& bytes) {
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

// Takes the system's buffer into a string and gives the buffer back, wiped first when it held
// the clear text.
std::string TakeBlob(DATA_BLOB& blob, bool secret) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    if (secret)
        SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    blob.pbData = nullptr;
    return bytes;
}
}  // namespace

std::string DpapiProtection::Protect(const std::string& plain) {
    DATA_BLOB in = BlobOf(plain);
    DATA_BLOB out{};
    // Never a prompt: the dialog asking for the password is already the user's only question.
    if (!CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    return TakeBlob(out, false);
}

std::optional<std::string> DpapiProtection::Unprotect(const std::string& data) {
    if (data.empty())
        return std::nullopt;
    DATA_BLOB in = BlobOf(data);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return std::nullopt;
    }
    return TakeBlob(out, true);
}

}  // namespace zelm
