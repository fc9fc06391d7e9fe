// Folders read within a bound: a read that hangs (a network mount gone) leaves the caller after
// the bound with a folder that cannot be read, and no second read piles up behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Media.h"
#include "TestSupport.h"
#include "platform/posix/BoundedFolderReader.h"

namespace zelm {
namespace {

// Answers one folder with one file; while closed, every call waits until it opens.
class GatedReader : public IFolderReader {
  public:
    std::optional<FolderIdentity> FolderAt(const std::string& path) override {
        Pass();
        return path == "/videos" ? std::optional(FolderIdentity{1, 2}) : std::nullopt;
    }
    bool FileAt(const std::string& path) override {
        Pass();
        return path == "/videos/a.mp4";
    }
    bool ReadFolder(const std::string&, std::size_t, std::vector<FolderEntry>& entries) override {
        Pass();
        entries = {{"a.mp4", FolderEntryKind::kFile, false, {}}};
        return true;
    }
    char Separator() override { return '/'; }
    std::string_view MediaPattern() override { return "*.mp4"; }

    void Close() {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    std::atomic<int> calls{0};

  private:
    void Pass() {
        ++calls;
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [&] { return m_open; });
    }
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = true;
};

TEST(BoundedFolderReader, AnswersPassAndAHangingReadCountsAsUnreadableUntilItEnds) {
    auto gated = std::make_shared<GatedReader>();
    BoundedFolderReader reader(gated, std::chrono::milliseconds(200));
    std::vector<FolderEntry> entries;

    EXPECT_EQ(reader.FolderAt("/videos"), (FolderIdentity{1, 2}));
    EXPECT_EQ(reader.FolderAt("/videos/a.mp4"), std::nullopt);
    EXPECT_TRUE(reader.FileAt("/videos/a.mp4"));
    EXPECT_FALSE(reader.FileAt("/videos"));
    ASSERT_TRUE(reader.ReadFolder("/videos", 10, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.mp4");

    gated->Close();
    const int before = gated->calls;
    EXPECT_FALSE(reader.ReadFolder("/videos", 10, entries));  // returns after the bound
    EXPECT_TRUE(entries.empty());
    // While that read still hangs, others fail at once and never reach the reader.
    EXPECT_EQ(reader.FolderAt("/videos"), std::nullopt);
    EXPECT_FALSE(reader.ReadFolder("/videos", 10, entries));
    EXPECT_FALSE(reader.FileAt("/videos/a.mp4"));
    EXPECT_EQ(gated->calls, before + 1);

    gated->Open();  // the mount answers again: the hung read ends, and the next is answered
    EXPECT_TRUE(test::WaitUntil([&] { return reader.FolderAt("/videos").has_value(); },
                                test::kEventTimeoutMs, 10));
    EXPECT_TRUE(reader.ReadFolder("/videos", 10, entries));
}

}  // namespace
}  // namespace zelm
