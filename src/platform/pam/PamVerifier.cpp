#include "platform/pam/PamVerifier.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zelm {

namespace {

std::string CurrentUser() {
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

int Conversation(int count, const pam_message** messages, pam_response** responses, void* data) {
    const auto* password = static_cast<const std::string*>(data);
    auto* answers =
        static_cast<pam_response*>(calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        // Only the hidden prompt gets the password; PAM frees what it is given.
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            answers[i].resp = strdup(password->c_str());
        } else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
            answers[i].resp = strdup("");
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

}  // namespace

std::string PamServiceFolder() {
    const char* wrapped = std::getenv("PAM_WRAPPER_SERVICE_DIR");
    if (wrapped && *wrapped && std::getenv("PAM_WRAPPER"))
        return wrapped;
    return "/etc/pam.d";
}

bool PamVerifier::IsConfigured() {
    return access((PamServiceFolder() + "/" + kPamService).c_str(), R_OK) == 0;
}

bool PamAuthenticate(const std::string& user, const std::string& password) {
    pam_conv conversation{Conversation, const_cast<std::string*>(&password)};
    pam_handle_t* handle = nullptr;
    if (pam_start(kPamService, user.c_str(), &conversation, &handle) != PAM_SUCCESS)
        return false;
    const int result = pam_authenticate(handle, PAM_SILENT);
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

bool PamVerifier::Check(const std::string& password) {
    return PamAuthenticate(CurrentUser(), password);
}

}  // namespace zelm
