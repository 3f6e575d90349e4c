/*
 * Provides the COM entry points that create a filter graph. CoInitialize marks the calling thread,
 * and CoCreateInstance refuses to work on a thread without that mark. The test hooks reach the
 * graph class behind its interface.
 */
#include "DShowLayer.h"
#include "FilterGraph.h"
#include "dshow.h"

const CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

namespace
{
thread_local bool t_comInitialised = false;
} // namespace

HRESULT CoInitialize(void*)
{
    // S_FALSE is the COM answer for a thread that is already initialised; it still counts as
    // success.
    if (t_comInitialised)
        return S_FALSE;
    t_comInitialised = true;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!t_comInitialised)
        return CO_E_NOTINITIALIZED;
    if (!(classId == CLSID_FilterGraph) || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* graph = new NDShow::CFilterGraph;
    const HRESULT hr = graph->QueryInterface(iid, object);
    // Drops the reference held since creation. The caller's own, added by QueryInterface, keeps
    // the graph alive; when the interface was refused, this deletes it.
    graph->Release();
    return hr;
}

int NDShowTest::LiveGraphs()
{
    return NDShow::CFilterGraph::Live();
}

bool NDShowTest::WaitUntilDecoded(IGraphBuilder* graph, double seconds)
{
    // A null or foreign graph casts to null and gives false.
    auto* filterGraph = dynamic_cast<NDShow::CFilterGraph*>(graph);
    return filterGraph && filterGraph->WaitUntilDecoded(seconds);
}
