#pragma once

#include "BaseResrc.h"
#include "dshow.h"

// A media file played through a DirectShow filter graph. Every operation is one DirectShow call; a failing
// call throws the CHRException of its result with this file's position. The operations do not ping:
// callers ping first, and an operation on a stream whose graph is not built throws E_POINTER.
class CResrcBaseStream : public CBaseResrc
{
public:
    explicit CResrcBaseStream(const char* name);
    ~CResrcBaseStream() override;
    CResrcBaseStream(const CResrcBaseStream&) = delete;
    CResrcBaseStream& operator=(const CResrcBaseStream&) = delete;

    virtual float Duration();
    virtual bool IsRunning();
    // The result of IMediaControl::Run, unchecked.
    virtual long Run();
    virtual void SetCurrentPosition(float seconds);
    virtual float CurrentPosition();
    virtual void SetRate(float rate);
    virtual float Rate();
    virtual void Stop();

    IGraphBuilder* Graph() const { return m_graph; }

protected:
    // Builds the graph for the resource's name. On a failure every interface made is released again and
    // the CHRException thrown; the stream then stays as it was, suspended, and the next ping builds anew.
    void BuildGraph();
    // The graph's interfaces, released in reverse order of their making.
    void ReleaseGraph();
    // A suspended stream's ping: builds the graph and takes the graph's interface iid into *face; the stream is
    // then awake. On a failure nothing of the graph stays, the stream stays suspended, and the exception names
    // the caller's source and line.
    void PingGraph(REFIID iid, void** face, const char* source, unsigned line);

private:
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaPosition* m_position = nullptr;
};
