/*
 * Turns a folder into a sorted list of media files and then hands that list out one file per turn.
 * Expand starts the recursive Walk, whose calls share one result list, one budget of entries still
 * to read and the chain of folders leading to the current one. A pass is separate state: StartPass
 * stores the list, FirstOfPass must run next, and only then does ContinuePass give out the rest.
 */
#include "player/FolderMedia.h"

#include <algorithm>

namespace zelm {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Join(const std::string& folder, const std::string& name, char separator) {
    if (!folder.empty() && (folder.back() == separator || folder.back() == '/'))
        return folder + name;
    return folder + separator + name;
}

}  // namespace

std::vector<std::string> PatternExtensions(std::string_view pattern) {
    std::vector<std::string> extensions;
    while (!pattern.empty()) {
        const std::size_t end = std::min(pattern.find(';'), pattern.size());
        std::string_view item = pattern.substr(0, end);
        // The last item has no ';' after it, so end + 1 would lie past the end, which
        // remove_prefix does not allow. With "*.mpg;*.avi" the first round removes 6 characters,
        // the second min(6, 5) = 5, and the loop ends.
        pattern.remove_prefix(std::min(end + 1, pattern.size()));
        if (item.substr(0, 2) != "*.")
            continue;
        std::string extension;
        for (char c : item.substr(2))
            extension += LowerAscii(c);
        if (!extension.empty())
            extensions.push_back(extension);
    }
    return extensions;
}

bool HasMediaExtension(std::string_view name, const std::vector<std::string>& extensions) {
    const std::size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".avi", has no extension. A name ending in a dot
    // yields an empty one, which matches nothing because PatternExtensions drops empty items.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& wanted) {
        // Only the name's side is lowered here, so the wanted extensions must already be lower
        // case.
        return wanted.size() == extension.size() &&
               std::equal(wanted.begin(), wanted.end(), extension.begin(),
                          [](char a, char b) { return a == LowerAscii(b); });
    });
}

CFolderPlay::CFolderPlay(IFolderReader& reader)
    : m_reader(reader), m_extensions(PatternExtensions(reader.MediaPattern())) {}

std::optional<std::vector<std::string>> CFolderPlay::Expand(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const std::optional<FolderIdentity> identity = m_reader.FolderAt(path);
    if (!identity)
        return std::nullopt;
    // The starting folder counts as entered, so a link further down that leads back to it is
    // skipped.
    std::vector<FolderIdentity> above{*identity};
    std::vector<std::string> files;
    std::size_t entriesLeft = kMaxFolderEntriesRead;
    Walk(path, 0, above, files, entriesLeft);
    return files;
}

void CFolderPlay::Walk(const std::string& folder, int depth, std::vector<FolderIdentity>& above,
                       std::vector<std::string>& files, std::size_t& entriesLeft) {
    std::vector<FolderEntry> entries;
    if (entriesLeft == 0 || !m_reader.ReadFolder(folder, entriesLeft, entries))
        return;
    // Skipped entries use up the budget too. The min keeps the unsigned count from wrapping round
    // if a reader returns more than it was asked for.
    entriesLeft -= std::min(entriesLeft, entries.size());
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    const char separator = m_reader.Separator();
    for (const FolderEntry& entry : entries) {
        if (files.size() >= kMaxFolderFiles)
            return;
        if (entry.hidden || entry.name.empty() || entry.name.front() == '.')
            continue;
        if (entry.kind == FolderEntryKind::kFile && HasMediaExtension(entry.name, m_extensions)) {
            files.push_back(Join(folder, entry.name, separator));
        } else if (entry.kind == FolderEntryKind::kFolder && depth < kMaxFolderDepth &&
                   std::find(above.begin(), above.end(), entry.identity) == above.end()) {
            // The chain holds just the folders on the way down, not those already finished, so a
            // folder reached through two sibling links is listed under both. Each push needs its
            // pop, or later siblings would be compared with a folder the walk has left.
            above.push_back(entry.identity);
            Walk(Join(folder, entry.name, separator), depth + 1, above, files, entriesLeft);
            above.pop_back();
        }
    }
}

void CFolderPlay::StartPass(int entry, std::string folder, std::vector<std::string> files) {
    m_passEntry = entry;
    m_passFolder = std::move(folder);
    m_passFiles = std::move(files);
    m_passNext = 0;
}

std::optional<std::string> CFolderPlay::ContinuePass(int entry, const std::string& folder) {
    // Both index and path must match, so a play list edited in the meantime does not continue
    // another folder's files. A position of 0 means FirstOfPass has not handed out a file yet.
    if (entry != m_passEntry || folder != m_passFolder || m_passNext == 0 ||
        m_passNext >= m_passFiles.size())
        return std::nullopt;
    return m_passFiles[m_passNext++];
}

std::string CFolderPlay::FirstOfPass() {
    if (m_passFiles.empty())
        return {};
    m_passNext = 1;
    return m_passFiles.front();
}

}  // namespace zelm
