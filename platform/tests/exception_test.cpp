/*
 * Checks the text, result code and type of the exceptions thrown for DirectInput and DirectDraw
 * failures. A table of codes runs through DirectInputError or DirectDrawError, and the caught
 * object is compared with the full expected message. Separate tests check which base classes catch
 * a DirectDraw failure and that a plain exception returns its text unchanged.
 */
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct CMessageCase {
    // Picks the function to call, and with it the prefix and the set of names the code is looked
    // up in.
    bool directInput;
    uint32_t code;
    const char* context;
    // The whole of what(), including the newline at its end.
    const char* expected;
};

class ExceptionText : public ::testing::TestWithParam<CMessageCase> {};

TEST_P(ExceptionText, NamesTheCodeAndContext) {
    const CMessageCase& c = GetParam();
    // Converted once, so the call and the m_Result check below use the same value.
    const HRESULT result = MakeResult(c.code);
    try {
        if (c.directInput)
            DirectInputError(c.context, result);
        else
            DirectDrawError(c.context, result);
        // Reached only if the call returns. Without it, a function that failed to throw would skip
        // the handler and its checks, and the test would pass.
        FAIL() << "no exception";
    } catch (const Velmora::CDirectXException& error) {
        EXPECT_STREQ(error.what(), c.expected);
        EXPECT_EQ(error.m_Result, result);
    }
}

// Each row becomes a test of its own, so one wrong name does not hide the others. Unknown codes
// are padded to eight hex digits: 8 reads 0x00000008.
INSTANTIATE_TEST_SUITE_P(
    Tables, ExceptionText,
    ::testing::Values(
        // Several names share 0x80070005; the last of them names it.
        CMessageCase{true, 0x80070005, "DXDispatch, keyboard handling",
                     "Direct Input (DIERR_HANDLEEXISTS) : DXDispatch, keyboard handling\n"},
        CMessageCase{true, 0x80070002, "CDirectInput::DriverBegin",
                     "Direct Input (DIERR_OBJECTNOTFOUND) : CDirectInput::DriverBegin\n"},
        CMessageCase{true, 0x8007001E, "DXDispatch, cannot acquire mouse",
                     "Direct Input (DIERR_INPUTLOST) : DXDispatch, cannot acquire mouse\n"},
        // The pair with the empty name gives an empty name, not a missing one.
        CMessageCase{true, 0x80040205, "X", "Direct Input () : X\n"},
        CMessageCase{false, 0x887601C2, "CDirectDrawWindow::Flip",
                     "Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip\n"},
        CMessageCase{false, 0x80004001, "CDirectDrawSurface::Lock",
                     "Direct Draw (DDERR_UNSUPPORTED) : CDirectDrawSurface::Lock\n"},
        CMessageCase{false, 0x88769001, "CDirectDrawWindow::Open",
                     "Direct Draw (HOSTERR_DISPLAY) : CDirectDrawWindow::Open\n"},
        // A code in no table is shown with its number instead of an empty message.
        CMessageCase{true, 0x12345678, "DXDispatch, mouse handling",
                     "Direct Input (unknown (0x12345678)) : DXDispatch, mouse handling\n"},
        CMessageCase{false, 8, "CDirectDrawPalette::Initialize",
                     "Direct Draw (unknown (0x00000008)) : CDirectDrawPalette::Initialize\n"}));

TEST(ExceptionHierarchy, DirectDrawFailureIsCaughtByEveryBase) {
    // A lambda, so that each check below throws a fresh exception.
    auto thrower = [] { DirectDrawError("Clear", DDERR_SURFACELOST); };
    EXPECT_THROW(thrower(), std::exception);
    EXPECT_THROW(thrower(), std::runtime_error);
    EXPECT_THROW(thrower(), Velmora::CException);
    EXPECT_THROW(thrower(), Velmora::CDirectXException);
    EXPECT_THROW(thrower(), Velmora::CDirectDrawException);
    try {
        // Handlers are tried in order, so the DirectInput one must stay first. After the
        // CDirectXException handler, which accepts this failure, it could not catch a wrongly
        // typed one.
        thrower();
    } catch (const Velmora::CDirectInputException&) {
        FAIL() << "a DirectDraw failure is not a DirectInput one";
    } catch (const Velmora::CDirectXException& error) {
        // Copying through the base type drops the DirectDraw part of the object; the text and the
        // result code must survive that.
        Velmora::CDirectXException copy(error);
        EXPECT_STREQ(copy.what(), error.what());
        EXPECT_EQ(copy.m_Result, DDERR_SURFACELOST);
    }
}

TEST(ExceptionHierarchy, PlainExceptionCarriesItsText) {
    try {
        throw Velmora::CException("CMSWindowBase::Open, cannot create window");
    } catch (const std::exception& error) {
        // No prefix, code name or newline is added, unlike the DirectX errors above.
        EXPECT_STREQ(error.what(), "CMSWindowBase::Open, cannot create window");
    }
}

} // namespace
