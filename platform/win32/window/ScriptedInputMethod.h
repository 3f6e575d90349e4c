/*
 * Stands in for a real input method in tests: answers come from public fields filled in
 * beforehand, and actions are logged as text in calls. A test passes an object to SetInputMethod,
 * runs the code under test, then compares the log with the expected order. The queries for
 * properties, composition strings and candidate lists leave no entry in the log. Strings are
 * stored by their GCS index, and candidate lists as raw bytes, which CandidateList can build.
 */
#pragma once

// An input method whose answers a test sets beforehand, and which writes down every call it gets.

#include "Imm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace NWin32
{
class CScriptedInputMethod : public IInputMethod
{
public:
    HIMC CreateContext() override
    {
        calls.push_back("CreateContext");
        // The call is logged even when creation is set to fail with null.
        return createsContext ? context : nullptr;
    }
    BOOL DestroyContext(HIMC c) override
    {
        calls.push_back("DestroyContext");
        return c == context ? TRUE : FALSE;
    }
    HIMC AssociateContext(HWND window, HIMC c) override
    {
        // The log names the role of the handle rather than its value; null counts as
        // AssociateOther while both handle fields are non-null.
        calls.push_back(c == context ? "Associate" : c == previous ? "AssociatePrevious" : "AssociateOther");
        HIMC& slot = associations[window];
        // A window without a stored context reports previous, as if it had owned that one before
        // the test. The same happens after null was associated.
        HIMC old = slot ? slot : previous;
        slot = c;
        return old;
    }
    DWORD GetProperty(HKL, DWORD index) override { return index == IGP_PROPERTY ? properties : 0; }
    BOOL NotifyIME(HIMC, DWORD action, DWORD index, DWORD value) override
    {
        calls.push_back("Notify " + std::to_string(action) + " " + std::to_string(index) + " " + std::to_string(value));
        return notifyResult;
    }
    BOOL SetCompositionString(HIMC, DWORD index, const void* composition, DWORD bytes, const void*, DWORD) override
    {
        calls.push_back("SetCompositionString " + std::to_string(index) + " " + std::to_string(bytes));
        // Stored as the composition string whatever index was given, so a later GCS_COMPSTR query
        // reads it back.
        strings[GCS_COMPSTR].assign(static_cast<const char16_t*>(composition), bytes / 2);
        return TRUE;
    }
    LONG GetCompositionString(HIMC, DWORD index, void* buffer, DWORD bufferBytes) override
    {
        if (index == GCS_CURSORPOS)
            return cursor;
        // A forced size answers only the size query. A call with a real buffer still copies from
        // strings, so a test can make the two disagree or report an error code as the size.
        if (auto forced = sizes.find(index); forced != sizes.end() && (!buffer || bufferBytes == 0))
            return forced->second;
        // An index never set gets an empty string here, so it reports 0 bytes and not an error.
        const std::u16string& text = strings[index];
        const LONG bytes = static_cast<LONG>(text.size() * 2);
        if (!buffer || bufferBytes == 0)
            return bytes;
        // The buffer size is not rounded to whole characters: a 5-byte buffer takes 5 bytes of a
        // longer text.
        const DWORD copied = std::min<DWORD>(bufferBytes, static_cast<DWORD>(bytes));
        std::memcpy(buffer, text.data(), copied);
        return static_cast<LONG>(copied);
    }
    DWORD GetCandidateList(HIMC, DWORD, CANDIDATELIST* list, DWORD bufferBytes) override
    {
        // Zero means no override. Another value is reported in place of the true size, which lets
        // a test announce more or fewer bytes than there are.
        const DWORD size = reportedCandidateSize ? reportedCandidateSize : static_cast<DWORD>(candidateBytes.size());
        if (!list || bufferBytes == 0)
            return size;
        // The copy is bounded by the bytes really held, not by the reported size, so an inflated
        // size never reads past the vector.
        const DWORD copied = std::min<DWORD>(bufferBytes, static_cast<DWORD>(candidateBytes.size()));
        std::memcpy(list, candidateBytes.data(), copied);
        return copied;
    }
    BOOL SetCandidateWindow(HIMC, const CANDIDATEFORM* form) override
    {
        // The form is read without a check, so callers must pass one.
        calls.push_back("SetCandidateWindow " + std::to_string(form->dwIndex) + " " + std::to_string(form->dwStyle) +
                        " " + std::to_string(form->ptCurrentPos.x) + "," + std::to_string(form->ptCurrentPos.y));
        return TRUE;
    }

    // A CANDIDATELIST as the input method lays it out: header, offsets, then the zero-terminated strings.
    static std::vector<std::uint8_t> CandidateList(const std::vector<std::u16string>& candidates, DWORD selection,
                                                   DWORD pageStart, DWORD pageSize)
    {
        const DWORD count = static_cast<DWORD>(candidates.size());
        // At least one offset slot is counted, as CANDIDATELIST declares one, so an empty list
        // takes 24 + 4 = 28 bytes. For "ab" and "c" the strings start at 24 + 8 = 32, then at 32 +
        // 6 = 38, and the whole is 42 bytes.
        DWORD size = kCandidateListHeader + 4 * std::max<DWORD>(count, 1);
        std::vector<DWORD> offsets;
        for (const std::u16string& candidate : candidates)
        {
            offsets.push_back(size);
            size += static_cast<DWORD>((candidate.size() + 1) * 2);
        }
        // The zero fill supplies the terminators, as only the characters themselves are copied in
        // below.
        std::vector<std::uint8_t> bytes(size, 0);
        // Copies bytes rather than writing through a DWORD pointer, so alignment does not matter.
        // The positions used below follow the field order of CANDIDATELIST.
        auto put = [&bytes](std::size_t at, DWORD value) { std::memcpy(bytes.data() + at, &value, 4); };
        put(0, size);
        put(4, 1);
        put(8, count);
        put(12, selection);
        put(16, pageStart);
        put(20, pageSize);
        for (DWORD i = 0; i < count; ++i)
        {
            put(kCandidateListHeader + 4 * i, offsets[i]);
            std::memcpy(bytes.data() + offsets[i], candidates[i].data(), candidates[i].size() * 2);
        }
        return bytes;
    }

    // The two handles are only compared, never dereferenced; they must differ for the log to tell
    // them apart.
    HIMC context = reinterpret_cast<HIMC>(static_cast<std::uintptr_t>(0x1000));
    HIMC previous = reinterpret_cast<HIMC>(static_cast<std::uintptr_t>(0x2000));
    bool createsContext = true;
    DWORD properties = IME_PROP_AT_CARET;
    BOOL notifyResult = TRUE;
    std::map<DWORD, std::u16string> strings;
    // Sizes to report instead of the strings' own (error codes, odd sizes).
    std::map<DWORD, LONG> sizes;
    LONG cursor = 0;
    std::vector<std::uint8_t> candidateBytes;
    DWORD reportedCandidateSize = 0;
    std::map<HWND, HIMC> associations;
    std::vector<std::string> calls;
};
} // namespace NWin32
