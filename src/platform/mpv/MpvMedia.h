// The media graph on Linux: libmpv players drawing into X video windows of their own that are
// reparented into the owner window (the saver or the preview).
//
// A player outlives its graph: the service keeps the last one and the next graph loads its file
// into it, so that a new file needs no new player, X connection, GL context or shaders.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/UiPoster.h"
#include "player/MediaGraph.h"

namespace zelm {

class MpvGraph;
class MpvPlayer;

using MpvOptions = std::vector<std::pair<std::string, std::string>>;

// The options every player is made with, besides the window it draws into: without a sound
// output when told. The benches give plain mpv the same.
MpvOptions MpvPlayerOptions(bool withoutSound);

struct MpvSettings {
    // Options set on every player after the built-in ones (tests use ao=pcm, for example).
    MpvOptions extraOptions;
    // How long a build waits for the file to load or fail.
    int loadTimeoutMs = 10000;
    // Called when a load has passed that bound: the player may stay stuck in it (a file on a
    // share that stopped answering), and nothing can end its threads but the process's end.
    std::function<void()> onLoadStuck = nullptr;
    // Called on the UI thread when a graph's file has played to its end (or stopped for good),
    // once per end; needs a poster to come without being asked for the position.
    std::function<void()> onFileEnded = nullptr;
};

class MpvMediaService : public IMediaService {
  public:
    explicit MpvMediaService(MpvSettings settings = {}, UiPoster postToUi = {});
    ~MpvMediaService() override;

    // COM has no counterpart here; the calls are counted so that tests can see them balance.
    void CoInitialize() override { ++m_apartments; }
    void CoUninitialize() override { --m_apartments; }
    IGraphBuilder* CreateFilterGraph() override;
    void KeepPictureForNextFile() override { m_keepPicture = true; }
    void PlayWithoutSound() override;

    // Makes the player the first graph will use, so that its start overlaps the caller's.
    void Prepare();

    int Apartments() const { return m_apartments; }
    int GraphsCreated() const { return m_graphsCreated; }
    int PlayersCreated() const { return m_playersCreated; }

  private:
    friend class MpvGraph;
    friend class MpvPlayer;
    std::unique_ptr<MpvPlayer> NewPlayer();
    // A graph's player comes back when the graph goes; a sound one is kept for the next.
    void GiveBack(std::unique_ptr<MpvPlayer> player, bool sound);
    bool KeepsPicture() const { return m_keepPicture; }
    void PictureReplaced() { m_keepPicture = false; }
    void DrainLater(std::uint64_t playerId);

    MpvSettings m_settings;
    UiPoster m_postToUi;
    std::map<std::uint64_t, MpvGraph*> m_users;  // players in use, by serial number
    std::unique_ptr<MpvPlayer> m_spare;          // the player kept for the next graph
    std::uint64_t m_nextId = 1;
    bool m_keepPicture = false;
    bool m_withoutSound = false;
    int m_apartments = 0;
    int m_graphsCreated = 0;
    int m_playersCreated = 0;
};

}  // namespace zelm
