/*
 * Turns keyframe curves into a transform that is multiplied onto the node's local matrix.
 * TrackName loads one curve per channel code, and Channel maps a code to the member float that the
 * curve writes. Evaluator can feed a curve from another object's float instead of the local time,
 * and PostLoad retries the links whose source was not found during loading. Transform sets the
 * local time, evaluates the tracks, applies visibility and then builds the matrix, in that order.
 * Tracks must be loaded before Evaluator is called for them.
 */
#include "KeyframeAnimator.h"

#include "BaseException.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "KeyDriver.h"
#include "Matrix4x3.h"
#include "ResrcButtler.h"
#include "ResrcKeyframe.h"
#include "ResrcManager.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cstring>

namespace
{
constexpr const char* kKeyframeAnimatorSource = "world\\Keyframer\\KeyframeAnimator";

using CKeyframeHandle = CResrcButtler<CResrcKeyframe, CResrcKeyframe::kTypeId, 0>;

// Four characters, the first in the highest byte.
std::uint32_t KeyframeHighFirst(const char* text)
{
    std::uint32_t code = 0;
    bool ended = false;
    for (unsigned i = 0; i < 4; ++i)
    {
        // Once the text has ended, the rest is filled with zeros and nothing after the terminator
        // is read: "AB" gives 0x41420000. Four full characters give the same number as Code, which
        // is what the cases in Channel compare with.
        ended = ended || text[i] == '\0';
        code = code << 8 | (ended ? 0u : static_cast<unsigned char>(text[i]));
    }
    return code;
}

// Four characters in memory order, the first in the lowest byte.
std::uint32_t KeyframeMemoryOrder(const char* text)
{
    // The byte order is that of the key driver's own codes, so a "TrackID" finds the driver
    // channel whose "FourCC" has the same text.
    std::uint32_t code = 0;
    for (unsigned i = 0; i < 4 && text[i] != '\0'; ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}

std::string KeyframeCodeText(std::uint32_t code, bool highFirst)
{
    std::string text;
    for (unsigned i = 0; i < 4; ++i)
    {
        // High first, 0x526F7458 is read with shifts 24, 16, 8 and 0 and gives "RotX". In memory
        // order the same text comes from 0x58746F52 with shifts 0, 8, 16 and 24. A zero byte ends
        // the text, so short codes survive saving and reading.
        const char c = static_cast<char>(code >> (highFirst ? 24 - 8 * i : 8 * i) & 0xFF);
        if (c == '\0')
            break;
        text += c;
    }
    return text;
}

CMatrix4x3 KeyframeTranslation(const CVector& v, float sign = 1)
{
    // Starts from the default matrix, which the code relies on being the identity. The offset goes
    // in the last row, and a sign of -1 gives the inverse move.
    CMatrix4x3 m;
    m.m[3][0] = sign * v.x, m.m[3][1] = sign * v.y, m.m[3][2] = sign * v.z;
    return m;
}

// Translations sit in the last row, so points are row vectors and a takes effect before b. The
// chain in Transform therefore reads in the order in which its steps are applied.
CMatrix4x3 KeyframeProduct(const CMatrix4x3& a, const CMatrix4x3& b)
{
    CMatrix4x3 out;
    CMatrix4x3::MultiplyAffine(a, b, out);
    return out;
}
} // namespace

void AddAnimatorCaller(NGantrova::IBaseException& e, const CBaseObject& object, unsigned line)
{
    char name[21];
    object.DumpName(name);
    e.AddCaller(kKeyframeAnimatorSource, line);
    e.AddInfo("Animator: ");
    e.AddInfo(name);
    e.AddInfo("\n");
}

CKeyframeAnimator::CKeyframeAnimator(const char* name, CTransformationNode* parent) : CBaseAnimator(name, parent) {}

CKeyframeAnimator::CKeyframeAnimator(const CKeyframeAnimator& source, CTransformationNode* parent, const char* name)
    : CBaseAnimator(source, parent, name), m_rotatePivot(source.m_rotatePivot),
      m_rotatePivotTranslate(source.m_rotatePivotTranslate), m_scalePivotTranslate(source.m_scalePivotTranslate),
      m_scalePivot(source.m_scalePivot), m_rotate(source.m_rotate), m_translate(source.m_translate),
      m_scale(source.m_scale), m_shear(source.m_shear), m_visibility(source.m_visibility),
      m_localTime(source.m_localTime), m_rotationOrder(source.m_rotationOrder), m_visible(source.m_visible),
      m_trackName(source.m_trackName)
{
    for (const auto& [code, track] : source.m_tracks)
    {
        // A track on the source's own clock has to move to the copy's clock. Otherwise the copy
        // would follow the source's time and be left with a dangling pointer once the source is
        // gone. Links to other objects are kept as they are. The curve is duplicated because each
        // one remembers its last segment while evaluating.
        const bool own = track.input == &source.m_localTime;
        m_tracks[code] = STrack{std::make_unique<CKeyCurve>(*track.curve), own ? &m_localTime : track.input,
                                track.source, track.sourceId, own ? nullptr : track.inputOwner.Get()};
    }
}

CKeyframeAnimator::CKeyframeAnimator(CXMLINode& element, CTransformationNode* parent) : CBaseAnimator(element, parent)
{
    try
    {
        Read(element);
    }
    catch (NGantrova::IBaseException* e)
    {
        AddAnimatorCaller(*e, *this, __LINE__);
        throw;
    }
}

CKeyframeAnimator::~CKeyframeAnimator() = default;

void CKeyframeAnimator::Read(CXMLINode& element)
{
    // These values stay in force for channels without a track. A track overwrites its channel on
    // the first Transform.
    if (CXMLINode* base = element.ExactNode("BaseData"))
    {
        base->ExactAttribute(m_translate, "Translate").ExactAttribute(m_rotate, "Rotate");
        base->ExactAttribute(m_scale, "Scale").ExactAttribute(m_shear, "Shear");
        base->ExactAttribute(m_rotationOrder, "RotationOrder");
    }
    if (CXMLINode* pivot = element.ExactNode("Pivot"))
    {
        pivot->ExactAttribute(m_rotatePivot, "RotatePivot");
        pivot->ExactAttribute(m_rotatePivotTranslate, "RotatePivotTranslate");
        pivot->ExactAttribute(m_scalePivot, "ScalePivot");
        pivot->ExactAttribute(m_scalePivotTranslate, "ScalePivotTranslate");
    }
    if (CXMLINode* trackName = element.ExactNode("TrackName"))
    {
        // The whole line: a file name may hold blanks.
        char name[1024] = {};
        trackName->ReadLine(name, sizeof name);
        if (name[0] != '\0')
            TrackName(name);
    }
    // Has to follow the track file, because Evaluator ignores a code that has no track yet.
    if (CXMLINode* evaluators = element.ExactNode("Evaluators"))
        for (unsigned i = 0; i < evaluators->NodeNumber(); ++i)
        {
            CXMLINode& evaluator = *evaluators->Node(i);
            if (!evaluator.IsNamed("Evaluator"))
                continue;
            // Zeroed for each evaluator, so a missing "Name" reads as empty and puts the track on
            // the local time.
            char code[5] = {}, trackId[5] = {};
            char name[1024] = {};
            evaluator.ExactAttribute(code, "FourCC").ExactAttribute(name, "Name").ExactAttribute(trackId, "TrackID");
            Evaluator(KeyframeHighFirst(code), name, KeyframeMemoryOrder(trackId));
        }
}

IBaseObject* CKeyframeAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CKeyframeAnimator(*this, static_cast<CTransformationNode*>(parent), name));
}

bool CKeyframeAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_KEYFRAMEANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

void CKeyframeAnimator::TrackName(const char* name)
{
    // Stored before anything can throw, so the name is kept, and saved, even when the file could
    // not be loaded.
    m_trackName = name ? name : "";
    if (!CResrcManager::EngineManager())
    {
        auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, kKeyframeAnimatorSource, __LINE__);
        e->InfoStream() << "No resource manager to read " << m_trackName << '\n';
        throw e;
    }
    // Needed only during this call: the curves decode the records into their own keys and keep no
    // pointer into the file.
    const CKeyframeHandle keys(m_trackName.c_str());
    if (!keys)
    {
        auto* e = new CGenericException(NGantrova::RESRC_NOT_FOUND, kKeyframeAnimatorSource, __LINE__);
        e->InfoStream() << "File: " << m_trackName << '\n';
        throw e;
    }
    // Curves are made before any is taken, so a failure adds none.
    std::map<std::uint32_t, STrack> added;
    for (unsigned i = 0; i < keys->TrackCount(); ++i)
    {
        const auto* record = static_cast<const std::uint8_t*>(keys->Track(i));
        // The code is assembled byte by byte, lowest first, so neither alignment nor the host's
        // byte order matters. Bytes 58 74 6F 52 (hex) give 0x526F7458, the value of Code("RotX").
        // The cast on the last byte keeps the shift by 24 out of the sign bit of an int.
        const std::uint32_t code = static_cast<std::uint32_t>(record[4]) | record[5] << 8 | record[6] << 16 |
                                   static_cast<std::uint32_t>(record[7]) << 24;
        // A track that is already there keeps its curve and its link, so loading another file only
        // fills in missing channels.
        if (m_tracks.count(code) || added.count(code))
            continue;
        added[code] = STrack{std::make_unique<CKeyCurve>(record), &m_localTime, std::string(), 0, nullptr};
    }
    // Moves the entries over without copying them. None stays behind, since codes already present
    // were skipped above.
    m_tracks.merge(added);
}

void CKeyframeAnimator::BaseData(const CVector& translate, const CVector& rotate, const CVector& scale,
                                 const CVector& shear, const CVector& rotatePivot, const CVector& rotatePivotTranslate,
                                 const CVector& scalePivot, const CVector& scalePivotTranslate, unsigned rotationOrder)
{
    m_translate = translate, m_rotate = rotate, m_scale = scale, m_shear = shear;
    m_rotatePivot = rotatePivot, m_rotatePivotTranslate = rotatePivotTranslate;
    m_scalePivot = scalePivot, m_scalePivotTranslate = scalePivotTranslate;
    m_rotationOrder = rotationOrder;
}

void CKeyframeAnimator::Evaluator(unsigned code, const char* name, unsigned trackId)
{
    const auto entry = m_tracks.find(code);
    // Nothing is remembered for an unknown code, so a track loaded later does not pick up this
    // link.
    if (entry == m_tracks.end())
        return;
    STrack& track = entry->second;
    // Clearing the source name also keeps PostLoad and Save from treating the track as linked.
    if (name == nullptr || *name == '\0')
    {
        track.input = &m_localTime;
        track.inputOwner = nullptr;
        track.source.clear();
        track.sourceId = trackId;
        return;
    }
    CWorldManager* world = CWorldManager::Current();
    CBaseObject* source = world ? world->_FindObject(name, m_parent, NGantrova::RTTI_BASEOBJECT) : nullptr;
    const float* input = &m_localTime;
    // An animator offers the address of one of its channels and a driver that of a value. An
    // object of any other kind returns with the track untouched, its old name included. When no
    // object is found, the input stays on the local time but the name is stored, which is how
    // PostLoad knows what to retry.
    if (source && source->WhoAreYou(NGantrova::RTTI_KEYFRAMEANIMATOR))
    {
        if (const float* channel = static_cast<CKeyframeAnimator*>(source)->Channel(trackId))
            input = channel;
    }
    else if (source && source->WhoAreYou(NGantrova::RTTI_KEYDRIVER))
        input = dynamic_cast<CKeyDriver&>(*source).ValueAddress(trackId);
    else if (source)
        return;
    track.input = input;
    // The input points into the source's memory, so the source is watched through this link. The
    // owner is null exactly when the track runs on the local time, and Transform depends on that
    // pairing.
    track.inputOwner = input == &m_localTime ? nullptr : source;
    track.source = name;
    track.sourceId = trackId;
}

void CKeyframeAnimator::PostLoad()
{
    // A named source combined with the local time marks a link that has not been made. Evaluator
    // neither adds nor removes tracks, so calling it inside this loop is allowed.
    for (auto& [code, track] : m_tracks)
        if (!track.source.empty() && track.input == &m_localTime)
        {
            // Copied because Evaluator assigns to track.source while it still uses the name passed
            // in.
            const std::string source = track.source;
            Evaluator(code, source.c_str(), track.sourceId);
        }
}

float* CKeyframeAnimator::Channel(unsigned code)
{
    // The address serves both sides: this animator's curves write through it and other animators'
    // tracks read from it. A code outside this list gives null, and Transform then skips the
    // track.
    switch (code)
    {
    case Code("RotX"):
        return &m_rotate.x;
    case Code("RotY"):
        return &m_rotate.y;
    case Code("RotZ"):
        return &m_rotate.z;
    case Code("TnlX"):
        return &m_translate.x;
    case Code("TnlY"):
        return &m_translate.y;
    case Code("TnlZ"):
        return &m_translate.z;
    case Code("SclX"):
        return &m_scale.x;
    case Code("SclY"):
        return &m_scale.y;
    case Code("SclZ"):
        return &m_scale.z;
    case Code("ShrX"):
        return &m_shear.x;
    case Code("ShrY"):
        return &m_shear.y;
    case Code("ShrZ"):
        return &m_shear.z;
    case Code("Visi"):
        return &m_visibility;
    default:
        return nullptr;
    }
}

CMatrix4x3 CKeyframeAnimator::Rotation() const
{
    // Each row lists the axes in the order they are applied, 0 for x, 1 for y and 2 for z.
    // Rotation order 3 picks {0, 2, 1}: x first, then z, then y.
    static const unsigned kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    // The number comes unchecked from the file or from BaseData. Anything past the table gives no
    // rotation instead of a read outside it.
    if (m_rotationOrder >= 6)
        return CMatrix4x3();
    const float angles[3] = {m_rotate.x, m_rotate.y, m_rotate.z};
    const unsigned* order = kOrders[m_rotationOrder];
    return KeyframeProduct(
        KeyframeProduct(_AxisRotation(order[0], angles[order[0]]), _AxisRotation(order[1], angles[order[1]])),
        _AxisRotation(order[2], angles[order[2]]));
}

void CKeyframeAnimator::ApplyVisibility()
{
    const bool visible = m_visibility >= 0.5f;
    // Acts only on a change, so activity set elsewhere between two crossings is left alone. Since
    // m_visible starts as true, an animator that is visible from the start touches nothing. A
    // value of exactly 0.5 counts as visible.
    if (visible == m_visible)
        return;
    m_visible = visible;
    for (CBaseObject* object = m_parent->FirstObj(); object; object = object->_NextObj())
        if (object != this)
            object->Active(visible);
}

void CKeyframeAnimator::Transform()
{
    // Milliseconds become seconds: now 2500 with a start of 1000 gives 1.5. The comparison comes
    // before the subtraction because an unsigned difference would wrap to a huge time when the
    // start lies ahead.
    const unsigned now = _Now();
    // A start that lies ahead is the animation's beginning.
    m_localTime = static_cast<float>((now >= m_startTime ? now - m_startTime : 0u) * 0.001);
    for (auto& [code, track] : m_tracks)
    {
        // A foreign input whose owner is gone points into freed memory, so it is replaced before
        // the curve reads it. The source name stays and is still saved.
        if (track.input != &m_localTime && !track.inputOwner)
            track.input = &m_localTime;
        // Tracks run in ascending code order. A track fed by another animator gets the value that
        // animator last wrote, so which of the two runs first decides whether it is this pass's
        // value.
        if (float* channel = Channel(code))
            *channel = track.curve->Evaluate(*track.input);
    }
    // Follows the tracks because one of them may have just written m_visibility.
    ApplyVisibility();
    CMatrix4x3 scale;
    scale.m[0][0] = m_scale.x, scale.m[1][1] = m_scale.y, scale.m[2][2] = m_scale.z;
    // Moving the pivot to the origin, scaling and moving back keeps the pivot in place. With the
    // pivot at x = 1 and a scale of 2, a point at 3 goes to 2, then 4, then 5, while the pivot
    // stays at 1. The rotation below is wrapped around its own pivot in the same way.
    CMatrix4x3 k = KeyframeProduct(KeyframeTranslation(m_scalePivot, -1), scale);
    k = KeyframeProduct(k, KeyframeTranslation(m_scalePivot));
    k = KeyframeProduct(k, KeyframeTranslation(m_scalePivotTranslate));
    k = KeyframeProduct(k, KeyframeTranslation(m_rotatePivot, -1));
    k = KeyframeProduct(k, Rotation());
    k = KeyframeProduct(k, KeyframeTranslation(m_rotatePivot));
    k = KeyframeProduct(k, KeyframeTranslation(m_rotatePivotTranslate));
    k = KeyframeProduct(k, KeyframeTranslation(m_translate));
    // Multiplied after the matrix already in the node instead of replacing it. Two calls on the
    // same matrix apply the animation twice.
    _Node().LocalTrfm(KeyframeProduct(_Node().LocalTrfm(), k));
}

void CKeyframeAnimator::Save(CXMLONode& element) const
{
    try
    {
        CBaseAnimator::Save(element);
        SaveContent(element);
    }
    catch (NGantrova::IBaseException* e)
    {
        AddAnimatorCaller(*e, *this, __LINE__);
        throw;
    }
}

void CKeyframeAnimator::SaveContent(CXMLONode& element) const
{
    const CVector zero(0, 0, 0, 0);
    CXMLONode& base = element.AddNode("BaseData");
    // Curves write into these same members, so for animated channels the pose of the last
    // Transform is saved. The results are joined with |= because a short-circuiting "or" would
    // skip the attributes after the first one written.
    bool written = base.AddAttribute("Translate", m_translate, zero);
    written |= base.AddAttribute("Rotate", m_rotate, zero);
    // The default is 1 per axis, matching the member's initial value; against zero, an unscaled
    // animator would always write its scale.
    written |= base.AddAttribute("Scale", m_scale, CVector(1, 1, 1, 0));
    written |= base.AddAttribute("Shear", m_shear, zero);
    written |= base.AddAttribute("RotationOrder", m_rotationOrder, 0u);
    if (!written)
        element.DeleteNode(&base);
    CXMLONode& pivot = element.AddNode("Pivot");
    written = pivot.AddAttribute("RotatePivot", m_rotatePivot, zero);
    written |= pivot.AddAttribute("RotatePivotTranslate", m_rotatePivotTranslate, zero);
    written |= pivot.AddAttribute("ScalePivot", m_scalePivot, zero);
    written |= pivot.AddAttribute("ScalePivotTranslate", m_scalePivotTranslate, zero);
    if (!written)
        element.DeleteNode(&pivot);
    if (!m_trackName.empty())
    {
        // Cuts the base path off, so the saved name does not depend on where the resources lie.
        // Without a manager the name is written as it stands.
        const CResrcManager* resources = CResrcManager::EngineManager();
        const std::string name =
            resources ? resources->StripBasePath(m_trackName.c_str(), CResrcKeyframe::kTypeId) : m_trackName;
        element.AddNode("TrackName") << name.c_str();
    }
    bool sources = false;
    // A first pass over the tracks, so that "Evaluators" is added only when there is something to
    // put in it.
    for (const auto& entry : m_tracks)
        sources |= !entry.second.source.empty();
    if (!sources)
        return;
    CXMLONode& evaluators = element.AddNode("Evaluators");
    for (const auto& [code, track] : m_tracks)
    {
        if (track.source.empty())
            continue;
        CXMLONode& evaluator = evaluators.AddNode("Evaluator");
        // The two byte orders mirror Read: the channel code is high first, the track id in memory
        // order. A link that is currently not made is written too, because only the source name
        // decides.
        evaluator.AddAttribute("FourCC", KeyframeCodeText(code, true).c_str(), "");
        evaluator.AddAttribute("Name", track.source.c_str(), "");
        evaluator.AddAttribute("TrackID", KeyframeCodeText(track.sourceId, false).c_str(), "");
    }
}
