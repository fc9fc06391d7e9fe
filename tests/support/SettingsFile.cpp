/*
 * Turns a ConfigSettings into the text of a registry file by running it through the program's own
 * CProfile. Write fills a DocumentStore, which keeps the values in memory, and formats the
 * document; the three public functions return that text, write it to disk or reshape it for an
 * import.
 */
#include "SettingsFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "TestSupport.h"
#include "settings/RegText.h"
#include "settings/Settings.h"

namespace zelm::test {

namespace {

// A store that only fills a document.
class DocumentStore : public IRegistryStore {
  public:
    std::optional<RegValue> GetValue(const std::string& keyPath, const std::string& name) override {
        const RegValue* value = document.Find(keyPath, name);
        return value ? std::optional<RegValue>(*value) : std::nullopt;
    }
    bool SetValue(const std::string& keyPath, const std::string& name,
                  const RegValue& value) override {
        document.Set(keyPath, name, value);
        return true;
    }
    void BeginBatch() override {}
    bool EndBatch() override { return true; }

    RegDocument document;
};

// The key path is kept beside the text because SettingsImportText has to name the key it deletes.
struct Written {
    std::string keyPath;
    std::string text;  // the whole file, "REGEDIT4" first
};

Written Write(const ConfigSettings& settings) {
    DocumentStore store;
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    const int count = static_cast<int>(settings.files.size());
    for (int i = 0; i < count; ++i)
        profile.WriteProfileString(kConfigSection, FileNameKey(i), settings.files[i]);
    // Ends the list: two files are FileName0 and FileName1, and FileName2 is written empty. With
    // no files FileName0 is the empty one.
    profile.WriteProfileString(kConfigSection, FileNameKey(count), "");
    if (settings.counted)
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), count);
    for (const auto& [name, value] : settings.dwords)
        profile.WriteProfileInt(kConfigSection, name, value);
    for (const auto& [name, value] : settings.strings)
        profile.WriteProfileString(kConfigSection, name, value);
    return {profile.SectionPath(kConfigSection), store.document.Format()};
}

// Missing folders as the program makes them: its own user's only.
void MakeFolders(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (folder.empty() || std::filesystem::exists(folder, ignored))
        return;
    // Parents come first, since mkdir makes one level; the recursion stops at the first folder
    // that exists.
    MakeFolders(folder.parent_path());
    mkdir(folder.c_str(), 0700);
}

}  // namespace

std::string SettingsFileText(const ConfigSettings& settings) {
    return Write(settings).text;
}

void WriteSettingsFile(const std::string& path, const ConfigSettings& settings) {
    MakeFolders(std::filesystem::path(path).parent_path());
    WriteFile(path, SettingsFileText(settings));
}

std::string SettingsImportText(const ConfigSettings& settings) {
    const Written written = Write(settings);
    const std::string header = "REGEDIT4\n";
    // Cuts off the 9 characters of the header line and puts the deletion in front, so that the key
    // is emptied before the values that follow are set.
    return "[-" + written.keyPath + "]\n" + written.text.substr(header.size());
}

}  // namespace zelm::test
