/*
 * Turns a set of bone nodes from start to end rotations over a time span. AddBone looks a node up
 * by path and returns the index that addresses it from then on. SetupStart and SetupEnd bracket
 * the SetBone calls: SetBone is refused outside the bracket and Transform inside it. Each
 * Transform stores the blended rotation of every bone, readable through BoneRotation, and applies
 * it to the bone's node.
 */
#include "SkeletonAnimator.h"

#include "GanSceneParser.h"
#include "GenericException.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <string>

namespace
{
constexpr const char* kSkeletonAnimatorSource = "World\\Keyframer\\SkeletonAnimator";

// Callers use the checked value right after the test, so this must not return.
[[noreturn]] void SkeletonError(unsigned id, unsigned line, const std::string& info)
{
    auto* e = new CGenericException(id, kSkeletonAnimatorSource, line);
    e->InfoStream() << info;
    throw e;
}

// The names from just below the node down to the bone, joined with "|"; empty when the bone is not below it.
std::string SkeletonPathBelow(const CTransformationNode* node, const CTransformationNode* bone)
{
    std::string path;
    // Climbs from the bone and puts each name in front: for a bone C under B under the node, the
    // path is "B|C". Running past the root means the bone lies elsewhere. The node itself also
    // gives an empty path.
    for (const CTransformationNode* at = bone; at; at = at->_ParentNode())
    {
        if (at == node)
            return path;
        char name[21];
        at->DumpName(name);
        path = path.empty() ? std::string(name) : std::string(name) + "|" + path;
    }
    return {};
}
} // namespace

CSkeletonAnimator::CSkeletonAnimator(const char* name, CTransformationNode* parent) : CBaseAnimator(name, parent) {}

CSkeletonAnimator::CSkeletonAnimator(const CSkeletonAnimator& source, CTransformationNode* parent, const char* name)
    : CBaseAnimator(source, parent, name)
{
    for (const SBone& bone : source.m_bones)
    {
        // Bones are copied as paths, not pointers, so that the copy turns the nodes below its own
        // parent. Those nodes must exist before the animator is copied, or AddBone throws.
        std::string path = SkeletonPathBelow(source.m_parent, bone.node);
        // A bone elsewhere is reached as the world manager's paths reach it, ".." first.
        if (path.empty())
            if (CWorldManager* world = CWorldManager::Current())
                path = world->_RelativePath(&source, bone.node);
        // The list starts empty and is filled in the source's order, so bone indices carry over to
        // the copy.
        const unsigned index = AddBone(path.c_str());
        m_bones[index].start = bone.start;
        m_bones[index].end = bone.end;
        m_bones[index].current = bone.current;
    }
}

// Reads no bones of its own; a loaded animator has none until AddBone is called.
CSkeletonAnimator::CSkeletonAnimator(CXMLINode& element, CTransformationNode* parent) : CBaseAnimator(element, parent)
{
}

IBaseObject* CSkeletonAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CSkeletonAnimator(*this, static_cast<CTransformationNode*>(parent), name));
}

bool CSkeletonAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_SKELETONANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

// The line is passed in so that the exception points at the method that was called wrongly and not
// at this helper.
void CSkeletonAnimator::RequireSetup(unsigned line) const
{
    if (!m_setup)
        SkeletonError(NGantrova::INVALID_OPERATION, line, "SetupStart must be called first");
}

void CSkeletonAnimator::RequireBone(unsigned index, unsigned line) const
{
    if (index >= m_bones.size())
        SkeletonError(NGantrova::INDEX_OUT_OF_RANGE, line,
                      "Bone " + std::to_string(index) + " of " + std::to_string(m_bones.size()) + "\n");
}

CTransformationNode* CSkeletonAnimator::Bone(unsigned index) const
{
    RequireBone(index, __LINE__);
    return m_bones[index].node;
}

void CSkeletonAnimator::SetupStart(unsigned startTime, unsigned duration)
{
    m_startTime = startTime;
    m_duration = duration;
    if (m_setup)
        SkeletonError(NGantrova::INVALID_OPERATION, __LINE__,
                      "SetupStart may only be called once between an SetupStart/SetupEnd pair!");
    m_setup = true;
}

void CSkeletonAnimator::SetBone(unsigned index, const CQuaternion& start, const CQuaternion& end)
{
    RequireSetup(__LINE__);
    RequireBone(index, __LINE__);
    m_bones[index].start = start;
    m_bones[index].end = end;
}

void CSkeletonAnimator::SetupEnd()
{
    RequireSetup(__LINE__);
    // With no time to blend over, the end pose is already readable through BoneRotation before the
    // next Transform.
    if (m_duration == 0)
        for (SBone& bone : m_bones)
            bone.current = bone.end;
    m_setup = false;
}

CQuaternion& CSkeletonAnimator::BoneRotation(unsigned index)
{
    RequireBone(index, __LINE__);
    // A reference into the bone list: AddBone may move the list and invalidate it, and the next
    // Transform overwrites the value.
    return m_bones[index].current;
}

unsigned CSkeletonAnimator::AddBone(const char* path)
{
    CWorldManager* world = CWorldManager::Current();
    const std::string text = path ? path : "";
    // A null or empty path is not searched for and ends in the same exception as a name that is
    // not found. The search asks for transformation nodes only, which the static_cast below relies
    // on.
    CBaseObject* found = world && !text.empty()
                             ? world->_FindObject(text.c_str(), m_parent, NGantrova::RTTI_TRANSFORMATIONNODE)
                             : nullptr;
    if (!found)
        SkeletonError(NGantrova::OBJECT_NOT_FOUND, __LINE__, "The requested subobject " + text + "does not exist.");
    m_bones.push_back(SBone{static_cast<CTransformationNode*>(found), CQuaternion(), CQuaternion(), CQuaternion()});
    return static_cast<unsigned>(m_bones.size() - 1);
}

void CSkeletonAnimator::Transform()
{
    // Checked before the time is advanced, so a refused call moves no bone.
    if (m_setup)
        SkeletonError(NGantrova::INVALID_OPERATION, __LINE__,
                      "Invalid call to CSkeletonAnimator::Transform.\nSetupEnd has not been called.\n"
                      "The Animator must not be transformed while performing data setup.");
    // Advanced once for the whole set, so all bones share the same blend position.
    const SRun run = _Advance(_Now());
    for (SBone& bone : m_bones)
    {
        // Outside an active run the end rotation is taken as it is and t is not used. The result
        // is applied on top of the node's local matrix, so the matrix it starts from matters.
        bone.current = run.active ? _SphericalBlend(bone.start, bone.end, run.t) : bone.end;
        bone.node->LocalTrfmRotate(bone.current);
    }
}
