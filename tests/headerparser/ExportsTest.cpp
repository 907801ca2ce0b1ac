// The shared library as the station sees it: loaded by path, four C exports.
#include "headerparser/XaHeaderParser.h"

#include "tests/support/SyntheticUnits.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Opens the built library afresh for each test at the path XA_HEADERPARSER_LIBRARY. RTLD_NOW makes
// a missing symbol fail the load in SetUp and not at the first call. RTLD_LOCAL keeps the
// library's symbols out of the global lookup, as in the station.
class HeaderParserLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = ::dlopen(XA_HEADERPARSER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << ::dlerror();
    }
    // An ASSERT that fails in SetUp still leads to TearDown, so it checks for null before closing.
    void TearDown() override
    {
        if (m_module != nullptr)
            ::dlclose(m_module);
    }
    // Looks up an exported symbol and casts it to the given function-pointer type; the result is
    // null if the name is not exported.
    template <typename Fn>
    Fn Export(const char* name)
    {
        return reinterpret_cast<Fn>(::dlsym(m_module, name));
    }

    void* m_module = nullptr;
};

TEST_F(HeaderParserLibrary, ExportsOnlyTheFourEntryPoints)
{
    EXPECT_NE(Export<CreateH264ParserFn>("CreateH264Parser"), nullptr);
    EXPECT_NE(Export<ReleaseH264ParserFn>("ReleaseH264Parser"), nullptr);
    EXPECT_NE(Export<CreateH265ParserFn>("CreateH265Parser"), nullptr);
    EXPECT_NE(Export<ReleaseH265ParserFn>("ReleaseH265Parser"), nullptr);
    // The bit reader is compiled into the station as well; the library's copy
    // must not be visible to it.
    EXPECT_EQ(::dlsym(m_module, "_Z17BitReaderReadBitsR9BitReaderi"), nullptr);
    EXPECT_EQ(::dlsym(m_module, "_Z13FindStartCodePKhii"), nullptr);
}

TEST_F(HeaderParserLibrary, CreateUseAndRelease)
{
    auto create264 = Export<CreateH264ParserFn>("CreateH264Parser");
    auto release264 = Export<ReleaseH264ParserFn>("ReleaseH264Parser");
    auto create265 = Export<CreateH265ParserFn>("CreateH265Parser");
    auto release265 = Export<ReleaseH265ParserFn>("ReleaseH265Parser");
    ASSERT_TRUE(create264 && release264 && create265 && release265);

    IH264Parser* h264 = create264();
    ASSERT_NE(h264, nullptr);
    // With default options the synthetic SPS describes a 352-wide picture (288 high for H.265
    // below); the parser must read it back through the exported object.
    const std::string sps264 = xatest::H264SpsUnit({});
    int w = 0, h = 0, refs = 0;
    EXPECT_EQ(h264->GetResolution(reinterpret_cast<const uint8_t*>(sps264.data()), static_cast<int>(sps264.size()), &w,
                                  &h, &refs, true),
              1);
    EXPECT_EQ(w, 352);
    // Release takes the address of the caller's pointer and sets that pointer to null, so a second
    // call or a null argument must do nothing.
    release264(&h264);
    EXPECT_EQ(h264, nullptr);
    release264(&h264); // already null: nothing happens
    release264(nullptr);

    IH265Parser* h265 = create265();
    ASSERT_NE(h265, nullptr);
    // No SPS record exists until ParseSPS succeeds.
    EXPECT_EQ(h265->GetSPS(), nullptr);
    const std::string sps265 = xatest::H265SpsUnit({});
    EXPECT_EQ(h265->ParseSPS(reinterpret_cast<const uint8_t*>(sps265.data()), static_cast<int>(sps265.size())), 1);
    ASSERT_NE(h265->GetSPS(), nullptr);
    EXPECT_EQ(h265->GetSPS()->GetResolution(&w, &h), 1);
    EXPECT_EQ(h, 288);
    release265(&h265);
    EXPECT_EQ(h265, nullptr);
    release265(&h265);
    release265(nullptr);
}

// A parser object of someone else's making is not the library's to delete.
class ForeignH265Parser : public IH265Parser {
public:
    int GetFrameType(const uint8_t*, int, int*) override { return 0; }
    int ParseSPS(const uint8_t*, int) override { return 0; }
    int ParsePPS(const uint8_t*, int) override { return 0; }
    int GetSliceType(const uint8_t*, int, int*, bool*) override { return 0; }
    H265Parser::ISPS* GetSPS() override { return nullptr; }
    H265Parser::IPPS* GetPPS() override { return nullptr; }
};

// The foreign object lives on the stack, so deleting it would be undefined behaviour. The test
// requires release to leave both the object and the caller's pointer as they were.
TEST_F(HeaderParserLibrary, ReleaseLeavesForeignObjectsAlone)
{
    auto release265 = Export<ReleaseH265ParserFn>("ReleaseH265Parser");
    ASSERT_NE(release265, nullptr);
    ForeignH265Parser foreign;
    IH265Parser* pointer = &foreign;
    release265(&pointer);
    EXPECT_EQ(pointer, &foreign);
}

} // namespace
