#pragma once

#include "adventure/link.h"

class CWorldServices;

// A link that keeps a decor element of its area switched on or off. While the area is current
// the switch reaches the world at once; a switch the world refuses keeps the previous state.
class LinkSwitch : public AdvLink {
public:
    LinkSwitch(unsigned scope, unsigned id, unsigned area, CWorldServices& world);
    bool SetActive(bool active) override;
    bool Apply() override;
    // Writes the link's block under its save tag; false when a write fails.
    virtual bool Save() const;
    virtual const char* GetTag() const = 0;
    // Whether the block writes its scope signed.
    virtual bool SignedScope() const { return true; }

protected:
    bool IsAreaCurrent() const;
    virtual bool Switch(bool on) = 0;
    CWorldServices& m_World;
};

// Collision objects, decor sounds and decor objects: the link starts with the element's present
// state when its area is current, active otherwise.
class LinkColliObj : public LinkSwitch {
public:
    LinkColliObj(unsigned scope, unsigned id, unsigned area, CWorldServices& world);
    const char* GetTag() const override { return "LinkColliObj"; }
    bool SignedScope() const override { return false; }

protected:
    bool Switch(bool on) override;
};

class LinkDecSnd : public LinkSwitch {
public:
    LinkDecSnd(unsigned scope, unsigned id, unsigned area, CWorldServices& world);
    const char* GetTag() const override { return "LinkDecSnd"; }

protected:
    bool Switch(bool on) override;
};

class LinkObjDec : public LinkSwitch {
public:
    LinkObjDec(unsigned scope, unsigned id, unsigned area, CWorldServices& world);
    const char* GetTag() const override { return "LinkObjDec"; }

protected:
    bool Switch(bool on) override;
};

// Exit triggers: a link made while its area is current starts inactive, then the engine sets the
// wanted state.
class LinkExit : public LinkSwitch {
public:
    LinkExit(unsigned scope, unsigned id, unsigned area, CWorldServices& world);
    virtual bool IsEnabled() { return false; }
    virtual bool Enable() = 0;
    virtual bool Disable() = 0;

protected:
    bool Switch(bool on) override { return on ? Enable() : Disable(); }
};

class LinkExitZI : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char* GetTag() const override { return "LinkExitZI"; }
    bool IsEnabled() override;
    bool Enable() override;
    bool Disable() override;
};

class LinkExitMod : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char* GetTag() const override { return "LinkExitMod"; }
    bool IsEnabled() override;
    bool Enable() override;
    bool Disable() override;
};

class LinkExitLand : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char* GetTag() const override { return "LinkExitLand"; }
    bool IsEnabled() override;
    bool Enable() override;
    bool Disable() override;
};

class LinkExitTel : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char* GetTag() const override { return "LinkExitTel"; }
    bool IsEnabled() override;
    bool Enable() override;
    bool Disable() override;
};
