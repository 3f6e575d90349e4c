#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "PortraitVideoTable.h"
#include "SigC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CVideoQVM;
}

// Video files played one after the other on one video control; after the last the list goes on with its loop
// entry, so that an introduction is followed by an idle clip repeated for ever. The control is not owned; the
// list stops listening to it when the list dies, and forgets it when the control is destroyed first.
class CVideoPlaylist : public virtual SigC::Object
{
public:
    explicit CVideoPlaylist(NK2dLib::CVideoQVM* video);
    ~CVideoPlaylist() override;
    CVideoPlaylist(const CVideoPlaylist&) = delete;
    CVideoPlaylist& operator=(const CVideoPlaylist&) = delete;

    // The new entry's index.
    std::int32_t AddVideo(const std::string& name);
    // Outside the entries the loop goes back to the first.
    void SetLoopIndex(std::int32_t index);
    std::int32_t GetLoopIndex() const { return m_loopIndex; }
    void Restart();
    // Opens the entry and plays it once; false, and nothing done, outside the entries.
    bool PlayIndex(std::int32_t index);
    // Forgets every entry and stops the control.
    void Clear();
    // The pair's start video once, then its idle loop for ever; false, and nothing done, for a pair not in the table.
    bool PlayPortraitPair(std::int32_t pair);
    NK2dLib::CVideoQVM* GetDrawable() const { return m_video; }
    std::int32_t GetCurrentIndex() const { return m_currentIndex; }
    const std::vector<std::string>& GetNames() const { return m_names; }

    // The control's end of a video: the next entry, or after the last the loop entry.
    void OnVideoFinished(int timesPlayed);

private:
    // Watches the control's messages for its destruction; the list is no library object itself.
    class CControlWatch : public NK2dLib::CObject
    {
    public:
        explicit CControlWatch(CVideoPlaylist& list) : CObject("", nullptr), m_list(list) {}
        bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    private:
        CVideoPlaylist& m_list;
    };

    NK2dLib::CVideoQVM* m_video;
    SigC::Connection m_finished;
    CControlWatch m_watch{*this};
    std::vector<std::string> m_names;
    std::int32_t m_loopIndex = 0;
    std::int32_t m_currentIndex = -1;
};
