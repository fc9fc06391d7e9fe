/*
 * Builds the windows of the mode start-up chose, then runs the event loop for them. Both Create
 * methods make the platform object, check for a display, make the media service and the window,
 * and attach that window to the platform. Bind must come first, since the profile is dereferenced
 * unchecked; Run comes last and turns the start-up result into the exit code.
 */
#include "platform/linux/LinuxAppHost.h"

#include <QApplication>
#include <cstdio>

#include "platform/linux/ConfigDialog.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/MpvMedia.h"
#include "platform/linux/PamPassword.h"
#include "platform/linux/PreviewWindow.h"
#include "platform/linux/QtMessageBox.h"
#include "platform/linux/QtSupport.h"
#include "platform/linux/SaverWindow.h"
#include "saver/PreviewWnd.h"
#include "saver/SaverWnd.h"

namespace zelm {

LinuxAppHost::LinuxAppHost() = default;
// Defined here, where the forward-declared member types are complete. Members are destroyed in
// reverse order, so each window goes before the platform, password and media objects it was built
// on.
LinuxAppHost::~LinuxAppHost() = default;

WindowHandle LinuxAppHost::GetForegroundWindow() {
    return ActiveX11Window();
}

void LinuxAppHost::RunConfigDialog(WindowHandle owner) {
    if (!EnsureQtApplication()) {
        std::fprintf(stderr, "zelm: no display to show the configuration dialog on\n");
        // The method returns nothing, so the failure is reported through ModeUnavailable.
        m_modeUnavailable = true;
        return;
    }
    RunQtConfigDialog(*m_profile, owner);
}

bool LinuxAppHost::CreateSaverWindow() {
    m_saverPlatform = std::make_unique<QtSaverPlatform>();
    if (!EnsureX11Application()) {
        std::fprintf(stderr, "zelm: no X display to show the screen saver on\n");
        return false;
    }
    m_media = std::make_unique<MpvMediaService>(MpvSettings{}, QtUiPoster());
    m_password = std::make_unique<PamPassword>(*m_saverPlatform);
    m_saver =
        std::make_unique<CSaverWnd>(*m_saverPlatform, *m_password, *m_media, *m_profile, m_random);
    // The window needs the platform when it is built, so the platform can be given the window only
    // now.
    m_saverPlatform->Attach(m_saver.get());
    // A session ending, or the program that started the saver, ends it without a password.
    OnTerminationSignal([this] { m_saver->EndWithoutPassword(); });
    return m_saver->CreateSaverWindow();
}

// Needs m_saver, which CreateSaverWindow makes only once a display is found.
void LinuxAppHost::StartSaver() {
    m_saver->StartSaver();
}

void LinuxAppHost::StartSaverTimer() {
    m_saver->StartTimer();
}

bool LinuxAppHost::CreatePreview(WindowHandle parent) {
    m_previewPlatform = std::make_unique<QtPreviewPlatform>();
    if (!EnsureX11Application())
        return false;
    // The return above leaves m_preview null, which StartPreviewTimer and Run allow for.
    m_media = std::make_unique<MpvMediaService>(MpvSettings{}, QtUiPoster());
    m_preview = std::make_unique<CPreviewWnd>(*m_previewPlatform, *m_media, *m_profile, m_random);
    m_previewPlatform->Attach(m_preview.get());
    OnTerminationSignal([this] { m_preview->OnClose(); });
    return m_preview->CreatePreview(parent);
}

void LinuxAppHost::StartPreviewTimer() {
    if (m_preview)
        m_preview->StartTimer();
}

int LinuxAppHost::Run(const StartupResult& started) {
    if (started.mainWindow == MainWindow::Preview && !started.result) {
        // A preview that could not be made is torn down like a closed one: exit 0.
        if (m_preview)
            m_preview->DestroyWindow();
        return 0;
    }
    if (started.mainWindow == MainWindow::Saver && !started.result)
        return 1;
    if (!started.result || started.mainWindow == MainWindow::None)
        return 0;
    return QApplication::exec();
}

}  // namespace zelm
