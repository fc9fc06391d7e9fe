// The media graph on Linux: one libmpv player per graph, drawing into an X video window of its
// own that is reparented into the owner window (the saver or the preview).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/UiPoster.h"
#include "player/MediaGraph.h"

namespace zelm {

class MpvGraph;

struct MpvSettings {
    // Options set on every player after the built-in ones (tests use ao=pcm, for example).
    std::vector<std::pair<std::string, std::string>> extraOptions;
    // How long a build waits for the file to load or fail.
    int loadTimeoutMs = 10000;
};

class MpvMediaService : public IMediaService {
  public:
    explicit MpvMediaService(MpvSettings settings = {}, UiPoster postToUi = {});
    ~MpvMediaService() override;

    // COM has no counterpart here; the calls are counted so that tests can see them balance.
    void CoInitialize() override { ++m_apartments; }
    void CoUninitialize() override { --m_apartments; }
    IGraphBuilder* CreateFilterGraph() override;

    int Apartments() const { return m_apartments; }
    int GraphsCreated() const { return m_graphsCreated; }

  private:
    friend class MpvGraph;
    void Forget(std::uint64_t id) { m_live.erase(id); }
    void DrainLater(std::uint64_t id);

    MpvSettings m_settings;
    UiPoster m_postToUi;
    std::map<std::uint64_t, MpvGraph*> m_live;  // graphs that still exist, by serial number
    std::uint64_t m_nextId = 1;
    int m_apartments = 0;
    int m_graphsCreated = 0;
};

}  // namespace zelm
