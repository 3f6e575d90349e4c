/*
 * Plays a list of video files on one control, moving on each time the control reports the end of a
 * video. The entries are added first, then the loop index is set and Restart begins with entry 0;
 * PlayPortraitPair does all of this for a start clip and its idle loop. A message filter watches
 * for the control's destruction and clears m_video, which the other methods test before use.
 */
#include "VideoPlaylist.h"

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "LocateVideoFile.h"
#include "VideoQVM.h"

using namespace NK2dLib;

CVideoPlaylist::CVideoPlaylist(CVideoQVM* video) : m_video(video)
{
    if (!m_video)
        return;
    m_finished = m_video->ConnectFinished(SigC::slot(*this, &CVideoPlaylist::OnVideoFinished));
    m_video->AddMessageFilter(&m_watch);
}

CVideoPlaylist::~CVideoPlaylist()
{
    if (m_video)
        m_video->RemoveMessageFilter(&m_watch);
}

bool CVideoPlaylist::CControlWatch::FilterMessage(CObject* target, CMessage& message)
{
    // Letting go here keeps the list's destructor and later calls from touching a destroyed
    // control.
    if (message.GetType() == MSG_DESTROY && m_list.m_video && target == m_list.m_video)
    {
        m_list.m_video->RemoveMessageFilter(this);
        m_list.m_finished.disconnect();
        m_list.m_video = nullptr;
    }
    return false;
}

std::int32_t CVideoPlaylist::AddVideo(const std::string& name)
{
    m_names.push_back(name);
    return static_cast<std::int32_t>(m_names.size()) - 1;
}

void CVideoPlaylist::SetLoopIndex(std::int32_t index)
{
    // The index is checked against the entries present now, so the videos have to be added before
    // this call.
    m_loopIndex = index < 0 || index >= static_cast<std::int32_t>(m_names.size()) ? 0 : index;
}

void CVideoPlaylist::Restart()
{
    m_currentIndex = 0;
    PlayIndex(0);
}

bool CVideoPlaylist::PlayIndex(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(m_names.size()))
        return false;
    if (m_video)
    {
        m_video->OpenVideo(m_names[static_cast<std::size_t>(index)].c_str());
        // Played once only, because the reported end is what moves the list on. m_currentIndex is
        // not changed here; Restart and OnVideoFinished set it before they call.
        m_video->Play(false);
    }
    return true;
}

bool CVideoPlaylist::PlayPortraitPair(std::int32_t pair)
{
    if (pair < 0 || pair >= PortraitVideoTable::PairCount)
        return false;
    Clear();
    AddVideo(LocateVideoFile(PortraitVideoTable::StartVideo(pair)));
    AddVideo(LocateVideoFile(PortraitVideoTable::LoopVideo(pair)));
    SetLoopIndex(1);
    Restart();
    return true;
}

void CVideoPlaylist::Clear()
{
    m_currentIndex = -1;
    m_loopIndex = 0;
    // The names go before the control is reopened, so an end reported from then on finds no
    // entries and starts nothing.
    m_names.clear();
    if (m_video)
        m_video->OpenVideo("");
}

void CVideoPlaylist::OnVideoFinished(int)
{
    const auto count = static_cast<std::int32_t>(m_names.size());
    if (count == 0)
        return;
    // With two entries and loop index 1, the index runs 0, 1, then 2, which is past the end and
    // becomes 1 again, and so on.
    ++m_currentIndex;
    if (m_currentIndex >= count)
        m_currentIndex = m_loopIndex < count ? m_loopIndex : 0;
    PlayIndex(m_currentIndex);
}
