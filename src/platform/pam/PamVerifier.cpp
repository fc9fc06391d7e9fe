#include "platform/pam/PamVerifier.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/Log.h"

namespace zelm {

namespace {

std::string CurrentUser() {
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

void FreeAnswers(pam_response* answers, int count) {
    for (int i = 0; i < count; ++i) {
        if (answers[i].resp) {
            explicit_bzero(answers[i].resp, std::strlen(answers[i].resp));
            free(answers[i].resp);
        }
    }
    free(answers);
}

// Every question goes to the user, hidden or shown as the module asks; every message is shown.
int Conversation(int count, const pam_message** messages, pam_response** responses, void* data) {
    auto& user = *static_cast<IPasswordConversation*>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto* answers =
        static_cast<pam_response*>(calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message& message = *messages[i];
        const std::string text = message.msg ? message.msg : "";
        switch (message.msg_style) {
            case PAM_PROMPT_ECHO_OFF:
            case PAM_PROMPT_ECHO_ON: {
                std::optional<std::string> answer =
                    user.Ask(text, message.msg_style == PAM_PROMPT_ECHO_OFF);
                if (!answer) {
                    FreeAnswers(answers, count);
                    return PAM_CONV_ERR;
                }
                answers[i].resp = strdup(answer->c_str());  // PAM frees what it is given
                explicit_bzero(answer->data(), answer->size());
                if (!answers[i].resp) {
                    FreeAnswers(answers, count);
                    return PAM_BUF_ERR;
                }
                break;
            }
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO:
                user.Tell(text, message.msg_style == PAM_ERROR_MSG);
                break;
            default:
                FreeAnswers(answers, count);
                return PAM_CONV_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

// A service that cannot run still takes the password the user came to type, so that the prompt
// behaves as always, then says why nothing was accepted.
bool Refuse(IPasswordConversation& user) {
    if (std::optional<std::string> answer = user.Ask("Password:", true))
        explicit_bzero(answer->data(), answer->size());
    user.Tell("The password check of this system cannot be used.", true);
    return false;
}

}  // namespace

bool PamVerifier::IsConfigured() {
    return true;  // see kPamFallbackService
}

bool PamVerifier::Check(IPasswordConversation& user) {
    // PAM itself would fall back to the "other" service for a file it cannot read, as it does
    // (and should) for a missing one. It is started as "zelm" either way: started as "other",
    // PAM reads that file twice, as the service's and as the fallback, and runs every module
    // twice.
    if (PamServiceConfigured() && access(PamServiceFile().c_str(), R_OK) != 0) {
        LogLine("%s cannot be read: no password is accepted", PamServiceFile().c_str());
        return Refuse(user);
    }
    const std::string name = CurrentUser();
    pam_conv conversation{Conversation, &user};
    pam_handle_t* handle = nullptr;
    if (name.empty() ||
        pam_start(kPamService, name.c_str(), &conversation, &handle) != PAM_SUCCESS) {
        LogLine("the PAM service %s cannot be started: no password is accepted", kPamService);
        return Refuse(user);
    }
    // Modules that log or decide by origin see the display and the user asking.
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        pam_set_item(handle, PAM_TTY, display);
    pam_set_item(handle, PAM_RUSER, name.c_str());
    int result = pam_authenticate(handle, 0);
    if (result == PAM_SUCCESS) {
        // An expired or locked account refuses, as at login; an expired password does not:
        // its owner just proved to know it, and a lock screen is no place to change it.
        const int account = pam_acct_mgmt(handle, 0);
        if (account != PAM_SUCCESS && account != PAM_NEW_AUTHTOK_REQD) {
            user.Tell(pam_strerror(handle, account), true);
            result = account;
        }
    }
    if (result == PAM_SUCCESS)
        pam_setcred(handle, PAM_REFRESH_CRED);  // renews tickets where a module keeps them
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

}  // namespace zelm
