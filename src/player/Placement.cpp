// The picture's size and place for each file, and the ping-pong motion.
#include "player/SaverPlayback.h"

namespace zelm {

namespace {

// The picture box of the fixed size modes; 0 where the mode has no fixed size.
struct FixedSize {
    int mode, width, height;
};
constexpr FixedSize kFixedSizes[] = {
    {320, 320, 240},   {640, 640, 480},   {800, 800, 600},
    {1024, 1024, 768}, {1152, 1152, 864}, {1280, 1280, 1024},
};

}  // namespace

void CSaverPlayback::PlaceVideo() {
    long w = 0, h = 0;
    m_pBasicVideo->GetVideoSize(w, h);
    if (m_bPingPong) {
        // Each axis: kept inside its bounds, turned inwards at an edge.
        auto clamp = [](int& pos, bool& increasing, int limit) {
            if (pos >= limit) {
                pos = limit;
                increasing = false;
            } else if (pos <= 0) {
                pos = 0;
                increasing = true;
            }
        };
        clamp(m_nPosX, m_bIncreasingX, m_nAreaWidth - static_cast<int>(w));
        clamp(m_nPosY, m_bIncreasingY, m_nAreaHeight - static_cast<int>(h));
        return;  // the next tick's step places the picture
    }

    m_nPictureWidth = m_nAreaWidth;
    m_nPictureHeight = m_nAreaHeight;
    if (m_nVideoSize == 0) {
        m_nPictureWidth = static_cast<int>(w);
        m_nPictureHeight = static_cast<int>(h);
    }
    for (const auto& size : kFixedSizes) {
        if (m_nVideoSize == size.mode) {
            m_nPictureWidth = size.width;
            m_nPictureHeight = size.height;
        }
    }
    if (m_bMaintainAspect)
        FitAspect(w, h);

    // Centred on the area the window covers (every monitor when it spans them all), each
    // term halved on its own.
    const int left = m_nAreaWidth / 2 - m_nPictureWidth / 2;
    const int top = m_nAreaHeight / 2 - m_nPictureHeight / 2;
    m_pVideoWindow->SetWindowPosition(left, top, m_nPictureWidth, m_nPictureHeight);
}

void CSaverPlayback::FitAspect(long a, long b) {
    if (a <= 0 || b <= 0)
        return;
    if (a > b) {
        const double r = static_cast<double>(a) / static_cast<double>(b);
        const int h1 = static_cast<int>(m_nPictureWidth / r);
        if (h1 > m_nDesktopHeight) {
            m_nPictureWidth = static_cast<int>(r * m_nPictureHeight);
        } else {
            m_nPictureHeight = h1;
        }
    } else {
        const double r = static_cast<double>(b) / static_cast<double>(a);
        const int w1 = static_cast<int>(m_nPictureHeight / r);
        if (w1 > m_nDesktopWidth) {
            m_nPictureHeight = static_cast<int>(r * m_nPictureWidth);
        } else {
            m_nPictureWidth = w1;
        }
    }
}

void CSaverPlayback::InitMotion() {
    m_services.random.SeedWithTime();
    m_bIncreasingX = false;
    m_bIncreasingY = false;
    m_nSpeedX = m_services.random.Rand() % 10 + 1;
    m_nSpeedY = m_services.random.Rand() % 10 + 1;
}

void CSaverPlayback::RedrawSpeeds() {
    m_nSpeedX = m_services.random.Rand() % 5 + 1;
    m_nSpeedY = m_services.random.Rand() % 5 + 1;
}

void CSaverPlayback::StepPingPong() {
    if (!m_pVideoWindow)
        return;
    long w = 0, h = 0;
    m_pBasicVideo->GetVideoSize(w, h);

    // One axis: step on; at an edge turn round, stay put for this tick and draw new speeds.
    auto step = [this](int& pos, bool& increasing, const int& speed, int limit) {
        if (increasing) {
            pos += speed;
            if (pos >= limit) {
                increasing = false;
                pos -= speed;
                RedrawSpeeds();
            }
        } else {
            pos -= speed;
            if (pos <= 0) {
                increasing = true;
                pos += speed;
                RedrawSpeeds();
            }
        }
    };
    step(m_nPosX, m_bIncreasingX, m_nSpeedX, m_nAreaWidth - static_cast<int>(w));
    step(m_nPosY, m_bIncreasingY, m_nSpeedY, m_nAreaHeight - static_cast<int>(h));
    m_pVideoWindow->SetWindowPosition(m_nPosX, m_nPosY, w, h);
}

}  // namespace zelm
