#pragma once

#include <new>

// A small polymorphic callable: the entry hooks, the scheduler's task callbacks and the input
// dispatcher's handlers are all held as one of these, owned by a CCallbackSlot.
template <class Arg, class Result> class CCallback {
public:
    virtual ~CCallback() = default;
    virtual CCallback* Clone() const = 0;
    virtual Result Call(Arg argument) = 0;
};

// The one concrete kind: a plain function pointer.
template <class Arg, class Result> class CFunctionCallback final : public CCallback<Arg, Result> {
public:
    using Function = Result (*)(Arg);

    explicit CFunctionCallback(Function function) : m_pFunction(function) {}
    CCallback<Arg, Result>* Clone() const override {
        return new (std::nothrow) CFunctionCallback(m_pFunction);
    }
    Result Call(Arg argument) override { return m_pFunction(argument); }

private:
    Function m_pFunction;
};

// Owns at most one callback. Assignment clones the other slot's callback (a failed clone leaves
// the slot empty); assigning a slot to itself changes nothing.
template <class Arg, class Result> class CCallbackSlot {
public:
    using Function = Result (*)(Arg);

    CCallbackSlot() = default;
    explicit CCallbackSlot(Function function) {
        if (function) m_pCallback = CFunctionCallback<Arg, Result>(function).Clone();
    }
    explicit CCallbackSlot(const CCallback<Arg, Result>& callback)
        : m_pCallback(callback.Clone()) {}
    CCallbackSlot(const CCallbackSlot& other)
        : m_pCallback(other.m_pCallback ? other.m_pCallback->Clone() : nullptr) {}
    CCallbackSlot& operator=(const CCallbackSlot& other) {
        if (&other == this) return *this;
        delete m_pCallback;
        m_pCallback = other.m_pCallback ? other.m_pCallback->Clone() : nullptr;
        return *this;
    }
    ~CCallbackSlot() { delete m_pCallback; }

    bool IsSet() const { return m_pCallback != nullptr; }
    const CCallback<Arg, Result>* Get() const { return m_pCallback; }
    void Clear() {
        delete m_pCallback;
        m_pCallback = nullptr;
    }

    // An empty slot does nothing and answers a default value.
    Result Call(Arg argument) const {
        if (!m_pCallback) return Result();
        return m_pCallback->Call(argument);
    }

private:
    CCallback<Arg, Result>* m_pCallback = nullptr;
};
