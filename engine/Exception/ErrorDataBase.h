#pragma once

#include "IGenericException.h"

#include <map>
#include <string>

class CHRException;

// The engine's error table: names and descriptions by error id. The engine creates one at its start
// and hands it to the game, the extension and the plug-ins.
class CErrorDataBase
{
public:
    CErrorDataBase();
    virtual ~CErrorDataBase();

    virtual NGantrova::IGenericException* CreateGenericException(unsigned id, const char* file, unsigned line);
    virtual CHRException* CreateHRException(long result, const char* file, unsigned line);
    virtual const char* ErrorDescription(unsigned id) const;
    virtual const char* ErrorName(unsigned id) const;
    virtual void RegisterError(unsigned id, const char* name, const char* description);
    virtual bool IsRegistered(unsigned id) const;

    // The table a CGenericException made without one reads its texts from: the first one alive.
    static const CErrorDataBase* EngineTable();
    static const char* UnknownName();
    static const char* UnknownDescription();

private:
    void Enter(unsigned id, const char* name, const char* description);

    std::multimap<unsigned, std::string> m_entries;
};
