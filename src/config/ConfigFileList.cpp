// The play list on the "File List" page: filled from the settings, added to through the
// platform's choosers, edited, and measured for the list's horizontal scroll range.
#include "config/ConfigDlg.h"

#include <algorithm>
#include <string>

#include "settings/Settings.h"

namespace zelm {

std::vector<std::string> SplitOpenFileResult(const std::string& buffer, std::size_t fileOffset) {
    std::vector<std::string> paths;
    if (fileOffset == 0 || fileOffset > buffer.size())
        return paths;
    auto stringAt = [&buffer](std::size_t pos) {
        if (pos >= buffer.size())
            return std::string();
        return std::string(buffer.c_str() + pos);
    };
    // The folder part: the first string up to the first name, with one backslash after it.
    std::string folder = stringAt(0).substr(0, fileOffset - 1);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    for (std::size_t pos = fileOffset;;) {
        const std::string name = stringAt(pos);
        if (name.empty())
            break;
        paths.push_back(folder + name);
        pos += name.size() + 1;
    }
    return paths;
}

bool CConfigDlg::Confirm() {
    return m_messages.Show(kConfirmText, kConfirmCaption, kMbYesNo | kMbIconQuestion) == kIdYes;
}

void CConfigDlg::MarkListChanged(bool enableSave) {
    m_bListChanged = true;
    if (enableSave)
        m_view.EnableControl(kCtlSave, true);
}

void CConfigDlg::FillFileList() {
    for (int i = 0; i < kMaxListEntries; ++i) {
        const std::string path = ReadListEntry(m_profile, i, Reader::kDialog);
        if (path.empty())
            break;
        m_view.ListInsert(-1, path);
    }
    UpdateHorizontalExtent();
}

void CConfigDlg::OnAdd() {
    const std::string initial =
        ReadConfigString(m_profile, {Setting::kLastDirectory, Reader::kDialog});
    const std::optional<ChosenFiles> chosen = m_chooser.Choose(initial);
    if (!chosen || chosen->paths.empty())
        return;
    m_profile.WriteProfileString(kConfigSection, NameOf(Setting::kLastDirectory), chosen->folder);
    AddSelectedFiles(chosen->paths);
    MarkListChanged(true);
}

// Starts where Add starts. "Last Directory" becomes the chosen folder itself, as after Add it
// is the folder the files came from, and the next Add or Add Folder opens there. Like a file,
// a folder already listed is added again.
void CConfigDlg::OnAddFolder() {
    const std::string initial =
        ReadConfigString(m_profile, {Setting::kLastDirectory, Reader::kDialog});
    const std::optional<std::string> folder = m_chooser.ChooseFolder(initial);
    if (!folder || folder->empty())
        return;
    m_profile.WriteProfileString(kConfigSection, NameOf(Setting::kLastDirectory), *folder);
    AddSelectedFiles({FolderListEntry(*folder, m_chooser.PathSeparator())});
    MarkListChanged(true);
}

std::string FolderListEntry(const std::string& folder, char separator) {
    // A root folder ("/", "C:\\") already ends with one.
    if (!folder.empty() && folder.back() == separator)
        return folder;
    return folder + separator;
}

void CConfigDlg::AddSelectedFiles(const std::vector<std::string>& paths) {
    UpdateData(false);
    for (const auto& path : paths)
        m_view.ListInsert(-1, path);
    UpdateHorizontalExtent();
}

void CConfigDlg::OnDelete() {
    const int selected = m_view.ListSelection();
    if (!Confirm())
        return;
    if (selected >= 0)
        m_view.ListDelete(selected);
    m_view.ListSelect(-1);
    MarkListChanged(true);
}

void CConfigDlg::OnClearAll() {
    if (!Confirm())
        return;
    m_view.ListClear();
    MarkListChanged(true);
    OnSave();
}

void CConfigDlg::OnMoveUp() {
    const int selected = m_view.ListSelection();
    if (selected <= 0)
        return;
    const std::string text = m_view.ListText(selected);
    m_view.ListDelete(selected);
    m_view.ListInsert(selected - 1, text);
    m_view.ListSelect(selected - 1);
    MarkListChanged(false);
}

void CConfigDlg::OnMoveDown() {
    const int count = m_view.ListCount();
    const int selected = m_view.ListSelection();
    if (selected < 0 || selected >= count - 1)
        return;
    const std::string text = m_view.ListText(selected);
    m_view.ListDelete(selected);
    m_view.ListInsert(selected + 1, text);
    m_view.ListSelect(selected + 1);
    MarkListChanged(false);
}

void CConfigDlg::UpdateHorizontalExtent() {
    int widest = 0;
    for (int i = 0; i < m_view.ListCount(); ++i) {
        widest = std::max(widest, m_view.TextWidth(m_view.ListText(i)));
    }
    m_view.SetListHorizontalExtent(widest);
}

}  // namespace zelm
