// A PAM module for the saver's tests: it holds the conversations real modules hold (a shown
// question, a hidden one, information lines, an account check) and checks what a caller must
// set. Arguments (all optional):
//   token=T      asks "Token:" with the answer shown; T is right
//   password=P   asks "Password:" hidden; P is right
//   info=FILE    says the content of FILE (when it exists) before asking
//   count=FILE   adds a line to FILE at each check
//   refuse       refuses at once, asking nothing
//   hold=FILE    once answered, waits until FILE exists (a module that hangs)
//   die=HOW      once answered, ends the process that runs it: segv (a crash), abort, or
//                exit (a clean exit with status 0, as after a right password)
//   items        refuses unless PAM_TTY is $DISPLAY and PAM_RUSER the user
//   expired      (account) refuses: the account has expired
#include <security/pam_appl.h>
#include <security/pam_modules.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

std::optional<std::string> Argument(int argc, const char** argv, const std::string& name) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == name)
            return "";
        if (arg.rfind(name + "=", 0) == 0)
            return arg.substr(name.size() + 1);
    }
    return std::nullopt;
}

int Converse(pam_handle_t* handle, int style, const std::string& text, std::string* answer) {
    const pam_conv* conversation = nullptr;
    if (pam_get_item(handle, PAM_CONV, reinterpret_cast<const void**>(&conversation)) !=
            PAM_SUCCESS ||
        !conversation) {
        return PAM_CONV_ERR;
    }
    pam_message message{style, text.c_str()};
    const pam_message* messages[] = {&message};
    pam_response* responses = nullptr;
    const int rc = conversation->conv(1, messages, &responses, conversation->appdata_ptr);
    if (rc != PAM_SUCCESS)
        return rc;
    if (answer)
        *answer = responses && responses[0].resp ? responses[0].resp : "";
    if (responses) {
        free(responses[0].resp);
        free(responses);
    }
    return PAM_SUCCESS;
}

bool Asked(pam_handle_t* handle, int style, const char* question, const std::string& right) {
    std::string answer;
    if (Converse(handle, style, question, &answer) != PAM_SUCCESS)
        return false;
    if (answer == right)
        return true;
    Converse(handle, PAM_ERROR_MSG, std::string("Wrong answer to ") + question, nullptr);
    return false;
}

std::string Item(pam_handle_t* handle, int type) {
    const void* value = nullptr;
    pam_get_item(handle, type, &value);
    return value ? static_cast<const char*>(value) : "";
}

}  // namespace

extern "C" {

PAM_EXTERN int pam_sm_authenticate(pam_handle_t* handle, int, int argc, const char** argv) {
    if (auto file = Argument(argc, argv, "count"))
        std::ofstream(*file, std::ios::app) << "checked\n";
    if (Argument(argc, argv, "refuse"))
        return PAM_AUTH_ERR;
    if (auto file = Argument(argc, argv, "info")) {
        std::ifstream in(*file);
        std::stringstream text;
        text << in.rdbuf();
        if (in && Converse(handle, PAM_TEXT_INFO, text.str(), nullptr) != PAM_SUCCESS)
            return PAM_AUTH_ERR;
    }
    if (auto token = Argument(argc, argv, "token")) {
        if (!Asked(handle, PAM_PROMPT_ECHO_ON, "Token:", *token))
            return PAM_AUTH_ERR;
    }
    if (auto password = Argument(argc, argv, "password")) {
        if (!Asked(handle, PAM_PROMPT_ECHO_OFF, "Password:", *password))
            return PAM_AUTH_ERR;
    }
    if (auto hold = Argument(argc, argv, "hold")) {
        while (access(hold->c_str(), F_OK) != 0)
            usleep(20000);
    }
    if (auto how = Argument(argc, argv, "die")) {
        if (*how == "segv")
            raise(SIGSEGV);
        if (*how == "abort")
            abort();
        _exit(0);
    }
    if (Argument(argc, argv, "items")) {
        const char* display = std::getenv("DISPLAY");
        const std::string user = Item(handle, PAM_USER);
        if (!display || Item(handle, PAM_TTY) != display || user.empty() ||
            Item(handle, PAM_RUSER) != user) {
            Converse(handle, PAM_ERROR_MSG, "PAM_TTY or PAM_RUSER is not set", nullptr);
            return PAM_AUTH_ERR;
        }
    }
    return PAM_SUCCESS;
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t*, int, int, const char**) {
    return PAM_SUCCESS;
}

PAM_EXTERN int pam_sm_acct_mgmt(pam_handle_t*, int, int argc, const char** argv) {
    return Argument(argc, argv, "expired") ? PAM_ACCT_EXPIRED : PAM_SUCCESS;
}

}  // extern "C"
