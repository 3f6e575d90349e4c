#include "3DSoundSource.h"

#include "GanSceneParser.h"
#include "ResrcManager.h"
#include "TransformationNode.h"

#include <cmath>

static_assert(sizeof(DS3DBUFFER) == 64, "DirectSound takes the buffer record at its own size");

namespace
{
constexpr float kSourcePi = 3.14159265358979323846f;

// DirectSound takes cones of 0 to 360 whole degrees; angles beyond either end, or none at all, go to the end
// they are nearest to (no angle being no cone: all round).
DWORD SourceConeDegrees(CFloat radians)
{
    const float degrees = static_cast<float>(radians) * (1.0f / kSourcePi) * 180.0f;
    if (std::isnan(degrees))
        return DS3D_MAXCONEANGLE;
    if (degrees <= 0.0f)
        return 0;
    if (degrees >= static_cast<float>(DS3D_MAXCONEANGLE))
        return DS3D_MAXCONEANGLE;
    return static_cast<DWORD>(std::lround(degrees));
}

// The sound the element's text names with its two creation numbers, or none for a text without a name. The name
// has a line of its own, as it may hold blanks.
C3DSoundSource::CSoundHandle SourceSoundOf(CXMLINode& element)
{
    char name[1024];
    unsigned creation[2] = {0, 0};
    element.ReadLine(name, sizeof name) >> creation[0] >> creation[1];
    if (name[0] == '\0')
        return C3DSoundSource::CSoundHandle();
    DWORD parameters[2] = {creation[0], creation[1]};
    return C3DSoundSource::CSoundHandle(name, parameters);
}
} // namespace

C3DSoundSource::C3DSoundSource(const char* name, CTransformationNode* parent, CResrcSound* sound, unsigned voice,
                               const CVector& center, const CVector& extent)
    : CBase3DObject(name, parent, 0, center, extent, nullptr), m_sound(sound), m_voice(voice)
{
    MakeBuffer();
}

C3DSoundSource::C3DSoundSource(CXMLINode& element, CTransformationNode* parent)
    : CBase3DObject(element, parent, 0, nullptr)
{
    element.ExactAttribute(m_minDist, "MinDist")
        .ExactAttribute(m_maxDist, "MaxDist")
        .ExactAttribute(m_innerCone, "InnerCone")
        .ExactAttribute(m_outerCone, "OuterCone")
        .ExactAttribute(m_volume, "Volume");
    m_sound = SourceSoundOf(element);
    // The lookup took this source's reference, so sources loaded one after another count up the voices.
    if (m_sound)
        m_voice = m_sound->RefCount();
}

C3DSoundSource::C3DSoundSource(const C3DSoundSource& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name), m_innerCone(source.m_innerCone), m_maxDist(source.m_maxDist),
      m_minDist(source.m_minDist), m_outerCone(source.m_outerCone), m_sound(source.m_sound), m_voice(source.m_voice),
      m_volume(source.m_volume)
{
    // The last time comes along, the last place does not: the copy's first update tells no speed.
    m_motion.lastUpdateTime = source.m_motion.lastUpdateTime;
    MakeBuffer();
}

void C3DSoundSource::MakeBuffer()
{
    if (!m_sound)
        return;
    m_sound->SelectVoice(m_voice);
    m_sound->Ping();
    m_buffer3D = CDXAutoPtrDirectSound3DBuffer8(m_sound->Voice(m_voice), nullptr, DS3D_IMMEDIATE);
}

bool C3DSoundSource::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_3DSOUNDSOURCE || CBase3DObject::WhoAreYou(kind);
}

void C3DSoundSource::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    element.AddAttribute("MinDist", m_minDist, CFloat(kDefaultMinDist));
    element.AddAttribute("MaxDist", m_maxDist, CFloat(kDefaultMaxDist));
    element.AddAttribute("InnerCone", m_innerCone, CFloat(kDefaultCone));
    element.AddAttribute("OuterCone", m_outerCone, CFloat(kDefaultCone));
    element.AddAttribute("Volume", m_volume, 0);
    if (!m_sound)
        return;
    CResrcManager* manager = CResrcManager::EngineManager();
    const std::string name = manager ? manager->StripBasePath(m_sound->ResrcName(), CResrcSound::kTypeId)
                                     : std::string(m_sound->ResrcName());
    element << name.c_str() << CXMLONode::endl
            << static_cast<unsigned>(m_sound->CreationFlags()) << CXMLONode::endl
            << static_cast<unsigned>(m_sound->Algorithm3D()) << CXMLONode::endl;
}

C3DSoundSource* C3DSoundSource::Duplicate(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new C3DSoundSource(*this, static_cast<CTransformationNode*>(parent), name);
}

void C3DSoundSource::Update()
{
    if (!m_sound)
        return;
    m_sound->SelectVoice(m_voice);
    m_sound->Ping();
    if (m_buffer3D.IsEmpty())
        m_buffer3D = CDXAutoPtrDirectSound3DBuffer8(m_sound->Voice(m_voice), nullptr, DS3D_IMMEDIATE);
    const unsigned now = SSoundMotion::Now();
    const D3DMATRIX& world = SSoundMotion::ParentWorld(m_parent);
    DS3DBUFFER parameters = {};
    parameters.dwSize = sizeof(parameters);
    parameters.vPosition = SoundRow(world, 3);
    parameters.vVelocity = m_motion.Velocity(world, now);
    parameters.dwInsideConeAngle = SourceConeDegrees(m_innerCone);
    parameters.dwOutsideConeAngle = SourceConeDegrees(m_outerCone);
    parameters.vConeOrientation = SoundRow(world, 2);
    parameters.lConeOutsideVolume = 0;
    parameters.flMinDistance = m_minDist;
    parameters.flMaxDistance = m_maxDist;
    parameters.dwMode = DS3DMODE_NORMAL;
    m_buffer3D->SetAllParameters(&parameters, DS3D_IMMEDIATE);
    m_motion.Remember(world, now);
}
