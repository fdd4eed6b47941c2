/*
 * Draws a Direct3D program's pre-transformed triangles with OpenGL and keeps the result in step
 * with surfaces in memory. The state setters only record values; a draw makes the context current,
 * takes the surfaces' content if it changed, turns the recorded states into GL states and draws,
 * while a clear needs just the viewport of them. Between BeginScene and EndScene the framebuffer
 * is the newer copy and the surfaces get it at the end; outside a scene a draw or clear writes
 * back at once. Snapshots of the surfaces decide whether the framebuffer can be kept.
 */
#include "platform/gl_device.h"

#include "gl_pixels.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

constexpr HRESULT kInvalidParams = static_cast<HRESULT>(0x80070057u);
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kDiffuseAttribute = 1;
constexpr GLuint kTexCoordAttribute = 2;
// Sizes of the recorded state arrays. The setters refuse a stage or state number at or past them,
// so the numbers a program passes stay inside the arrays.
constexpr uint32_t kStages = 8;
constexpr uint32_t kStageStates = 32;
constexpr uint32_t kRenderStates = 256;

// D3D comparison functions 1..8 (never, less, equal, less-equal, greater, not-equal,
// greater-equal, always) as GL's.
GLenum Comparison(uint32_t function) {
    // Indexed by function - 1, as D3D counts from 1: 4 (less-equal) takes table[3], GL_LEQUAL. A 0
    // or a number above 8 counts as always.
    static constexpr GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return function >= 1 && function <= 8 ? table[function - 1] : GL_ALWAYS;
}

// D3DBLEND_ONE ends in the default, as do unknown values. So do the two "both" blends, whose
// factors ApplyStates replaces after calling this.
GLenum BlendFactor(uint32_t blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7: // DESTALPHA
        return GL_DST_ALPHA;
    case 8: // INVDESTALPHA
        return GL_ONE_MINUS_DST_ALPHA;
    case 9: // DESTCOLOR
        return GL_DST_COLOR;
    case 10: // INVDESTCOLOR
        return GL_ONE_MINUS_DST_COLOR;
    case 11: // SRCALPHASAT
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

GLint AddressMode(uint32_t mode) {
    switch (mode) {
    case 2: // MIRROR
        return GL_MIRRORED_REPEAT;
    case 3: // CLAMP
        return GL_CLAMP_TO_EDGE;
    case 4: // BORDER
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Row 0 of a surface is row 0 of the framebuffer, so y is not flipped, here or in the scissor and
// the row copies. With a width of 640, x = 0 gives 0.5 * 2 / 640 - 1 = -0.9984, which GL maps back
// to window x 0.5, the centre of the first pixel. A rhw of 0 or below, or one so small that 1 /
// rhw overflows, falls back to w = 1.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec2 aTexCoord;
uniform vec2 uPixelToClip;
out vec4 vDiffuse;
out vec2 vTexCoord;
void main() {
    // Back from pre-transformed to clip space: w = 1 / rhw, so that GL divides it out again
    // and interpolates the rest perspective-correctly. Pixel centres sit on integers.
    float w = 1.0;
    if (aPosition.w > 0.0) {
        w = 1.0 / aPosition.w;
        if (isinf(w)) w = 1.0;
    }
    vec2 ndc = (aPosition.xy + 0.5) * uPixelToClip - 1.0;
    gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;
    vDiffuse = aDiffuse;
    vTexCoord = aTexCoord;
}
)";

// Combine runs once for colour and once for alpha, and an operation without a line of its own
// multiplies its arguments. An argument whose low four bits are 2 is the texel, any other the
// vertex colour. The alpha test rounds to 0..255 first, so alpha 0.5 is compared as 128. Depth is
// rounded in a like way: with 256 steps, 0.5 becomes step 128 and stays 0.5, while 0.999 reaches
// 256, is held to the top step 255 and becomes exactly 1.0.
const char* const kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform ivec3 uColourStage; // operation, argument 1, argument 2
uniform ivec3 uAlphaStage;
uniform int uAlphaFunction; // 0: no alpha test
uniform float uAlphaReference;
// Depth steps of the depth surface (0: it keeps what GL draws): each fragment's depth is rounded
// to one of them, as the surface will hold it, before it is tested and written, so that what a
// scene drew, written back and taken again, tests equal when it is drawn again.
uniform float uDepthSteps;
out vec4 oColour;
vec4 Argument(int argument, vec4 texel) {
    return (argument & 15) == 2 ? texel : vDiffuse;
}
vec4 Combine(int operation, vec4 a, vec4 b) {
    if (operation == 1) return vDiffuse;
    if (operation == 2) return a;
    if (operation == 3) return b;
    if (operation == 5) return min(a * b * 2.0, vec4(1.0));
    return a * b;
}
bool Passes(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main() {
    vec4 texel = texture(uTexture, vTexCoord);
    vec4 colour = Combine(uColourStage.x, Argument(uColourStage.y, texel),
                          Argument(uColourStage.z, texel));
    vec4 alpha = Combine(uAlphaStage.x, Argument(uAlphaStage.y, texel),
                         Argument(uAlphaStage.z, texel));
    if (uAlphaFunction != 0 &&
        !Passes(uAlphaFunction, floor(alpha.a * 255.0 + 0.5), uAlphaReference))
        discard;
    oColour = vec4(colour.rgb, alpha.a);
    float depth = clamp(gl_FragCoord.z, 0.0, 1.0);
    if (uDepthSteps > 0.0) {
        float top = uDepthSteps - 1.0;
        float step = min(floor(depth * uDepthSteps + 0.5), top);
        depth = step == top ? 1.0 : step / uDepthSteps;
    }
    gl_FragDepth = depth;
}
)";

GLuint CompileShader(GLenum kind, const char* source, std::string& why) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    why = std::string("the device's shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
}

} // namespace

// Owns the GL objects and the recorded state behind the public class. GL names mean something only
// in the context that made them, so the entry points call Current before they use GL, and steps
// such as TakeSurfaces, WriteBack and ApplyStates rely on that.
struct CGLDirect3DDevice::CImpl {
    // A texture as the device last took it from its surface.
    struct CCachedTexture {
        std::weak_ptr<CSurfaceObject> surface;
        GLuint name = 0;
        // The surface's generation at the upload. When the surface's own count has moved on,
        // TextureOf uploads again.
        uint32_t generation = 0;
    };

    std::unique_ptr<CGLContext> context;
    CSurfacePointer colour;
    // May be null. If set, it has the size of colour, which Create checks, so width and height
    // serve both.
    CSurfacePointer depth;
    uint32_t width = 0;
    uint32_t height = 0;

    GLuint framebuffer = 0;
    GLuint colourTexture = 0;
    GLuint depthTexture = 0;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint sampler = 0;
    GLuint whiteTexture = 0;
    // Uniform locations, looked up once after linking. GL ignores a value set at location -1, so a
    // uniform the linker dropped is skipped without an error.
    GLint pixelToClip = -1;
    GLint colourStage = -1;
    GLint alphaStage = -1;
    GLint alphaFunction = -1;
    GLint alphaReference = -1;

    std::array<uint32_t, kRenderStates> renderStates{};
    std::array<std::array<uint32_t, kStageStates>, kStages> stageStates{};
    // What SetTexture bound: the surface is held, as Direct3D holds a bound texture, so that a
    // texture released while bound is never read through a stale pointer.
    std::array<CSurfacePointer, kStages> textures{};
    // Edges are inclusive: the full area of a 640-wide surface has right = 639. It cuts drawing
    // and clearing through the scissor and does not move or scale vertices.
    CRect viewport;
    bool inScene = false;

    // What the surfaces held when the device last took or wrote them: while they still hold it,
    // the framebuffer is the newer copy.
    std::vector<uint8_t> colourSnapshot;
    std::vector<uint8_t> depthSnapshot;
    // False until the first take, when the GL textures have storage but no defined content, so
    // both surfaces are uploaded whatever the snapshots say.
    bool haveFrame = false;
    bool tookThisScene = false;
    bool colourDrawn = false;
    bool depthDrawn = false;

    // The rows each way last converted, for the surfaces taken and for the frame written back.
    CGLRowMemo colourTaken;
    CGLRowMemo depthTaken;
    CGLRowMemo colourWritten;
    CGLRowMemo depthWritten;

    // The address is only a key and is not followed, as the surface may be gone; the weak link in
    // the entry tells.
    std::map<const CSurfaceObject*, CCachedTexture> textureCache;
    std::vector<uint8_t> scratch;
    std::vector<float> depthScratch;

    ~CImpl();
    bool Build(std::string& why);
    void SetDefaultStates();
    bool Current() { return context && context->MakeCurrent(); }
    // Rows of a surface's level 0 as one block of width x bytes per pixel each.
    static void CopyRows(const CMemoryImage& memory, std::vector<uint8_t>& block);
    static bool SameRows(const CMemoryImage& memory, const std::vector<uint8_t>& block);
    void TakeSurfaces();
    void WriteBack();
    GLuint TextureOf(const CSurfacePointer& surface);
    void Upload(const CMemoryImage& memory, GLuint name);
    void ApplyStates(bool textured);
    void Scissor();
};

// If the context cannot be made current nothing is deleted, since the calls would hit whichever
// context is current. GL ignores the name 0 in these calls, so a device whose Build stopped
// halfway is taken down the same way.
CGLDirect3DDevice::CImpl::~CImpl() {
    if (!Current()) return;
    for (auto& [key, cached] : textureCache) glDeleteTextures(1, &cached.name);
    glDeleteTextures(1, &whiteTexture);
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colourTexture);
    glDeleteTextures(1, &depthTexture);
}

// Makes the framebuffer, program, vertex state, sampler and white texture and leaves the lasting
// GL switches set. A false return may leave some of them made; Create then drops the object and
// the destructor deletes them.
bool CGLDirect3DDevice::CImpl::Build(std::string& why) {
    if (!Current()) {
        why = "the OpenGL context cannot be made current";
        return false;
    }
    // epoxy gives the version as ten times the major plus the minor, so 3.3 is 33. It asks the
    // current context, hence the check after Current.
    if (epoxy_gl_version() < 33) {
        why = "OpenGL 3.3 is missing";
        return false;
    }
    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Depths are kept as the floats they are given and drawn: a depth taken from the surface
    // and the same depth drawn by a fragment compare equal, which no conversion to fixed point
    // promises (the upload and the fragments may round apart).
    glGenTextures(1, &depthTexture);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why = "OpenGL cannot draw into a colour and depth framebuffer of that size";
        return false;
    }

    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader, why);
    if (!vertex) return false;
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader, why);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        why = "the device's shaders do not link";
        return false;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    pixelToClip = glGetUniformLocation(program, "uPixelToClip");
    colourStage = glGetUniformLocation(program, "uColourStage");
    alphaStage = glGetUniformLocation(program, "uAlphaStage");
    alphaFunction = glGetUniformLocation(program, "uAlphaFunction");
    alphaReference = glGetUniformLocation(program, "uAlphaReference");
    glUniform2f(pixelToClip, 2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height));
    glUniform1f(glGetUniformLocation(program, "uDepthSteps"),
                depth ? CGLPixelLayout(depth->memory.m_Format).DepthSteps() : 0.0f);

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glGenSamplers(1, &sampler);
    // A sampler bound to unit 0 overrides the filter and wrap modes stored in a texture, so
    // ApplyStates sets them in one place for whichever texture is drawn.
    glBindSampler(0, sampler);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    // Rows go to and from the surfaces tightly packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A pre-transformed vertex may have a depth outside 0..1. Clamping keeps its triangle whole,
    // where GL would otherwise cut it at the near or far plane.
    glEnable(GL_DEPTH_CLAMP);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    viewport = CRect(0, 0, static_cast<int32_t>(width) - 1, static_cast<int32_t>(height) - 1);
    SetDefaultStates();
    // GL keeps an error until it is asked for, so one question here covers the calls above.
    if (glGetError() != GL_NO_ERROR) {
        why = "OpenGL refused the device's set-up";
        return false;
    }
    return true;
}

// The states a new Direct3D device starts with.
void CGLDirect3DDevice::CImpl::SetDefaultStates() {
    renderStates.fill(0);
    renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    renderStates[D3DRENDERSTATE_ZENABLE] = depth ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRENDERSTATE_CULLMODE] = 3; // counter-clockwise: never applied here
    renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRENDERSTATE_ALPHAFUNC] = 8; // always
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        auto& s = stageStates[stage];
        s.fill(0);
        // Only stage 0 starts active, with texture times vertex colour. Without a texture the
        // white one is sampled, so colour is the vertex colour and, with alpha selecting its first
        // argument, alpha is 1.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = 1; // current
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = 1;
        s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = 1; // point
        s[D3DTSS_MINFILTER] = 1;
        s[D3DTSS_MIPFILTER] = 1; // none
    }
}

void CGLDirect3DDevice::CImpl::CopyRows(const CMemoryImage& memory, std::vector<uint8_t>& block) {
    // The block holds pixel bytes only, row after row without gaps: a 640-wide 16-bit image gives
    // rows of 1280 bytes. SameRows and the conversions count on this layout.
    const size_t rowBytes = size_t(memory.m_Width) * memory.BytesPerPixel();
    block.resize(rowBytes * memory.m_Height);
    for (uint32_t y = 0; y < memory.m_Height; ++y)
        std::memcpy(block.data() + rowBytes * y, memory.Row(static_cast<int32_t>(y)), rowBytes);
}

bool CGLDirect3DDevice::CImpl::SameRows(const CMemoryImage& memory,
                                        const std::vector<uint8_t>& block) {
    const size_t rowBytes = size_t(memory.m_Width) * memory.BytesPerPixel();
    // A block of another size, such as the empty one before the first copy, counts as different;
    // the check also keeps the comparison inside the block.
    if (block.size() != rowBytes * memory.m_Height) return false;
    for (uint32_t y = 0; y < memory.m_Height; ++y)
        if (std::memcmp(block.data() + rowBytes * y, memory.Row(static_cast<int32_t>(y)),
                        rowBytes) != 0)
            return false;
    return true;
}

// Before drawing: whatever the program drew or wrote into the surfaces since the device last
// wrote them becomes the framebuffer's content. Inside a scene the surfaces are the device's,
// so they are looked at once, at its first drawing.
void CGLDirect3DDevice::CImpl::TakeSurfaces() {
    // The first call in a scene sets the flag and later ones return here; without that, a surface
    // written in mid-scene would replace what the scene has drawn so far. Outside a scene the flag
    // stays false, so each call compares.
    if (inScene && tookThisScene) return;
    tookThisScene = inScene;
    const CMemoryImage& screen = colour->memory;
    if (!haveFrame || !SameRows(screen, colourSnapshot)) {
        CopyRows(screen, colourSnapshot);
        const CGLPixelLayout layout(screen.m_Format);
        const size_t rowBytes = size_t(width) * screen.BytesPerPixel();
        scratch.resize(size_t(width) * height * 4);
        colourTaken.Size(rowBytes, size_t(width) * 4, height);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = colourSnapshot.data() + rowBytes * y;
            uint8_t* rgba = scratch.data() + size_t(width) * 4 * y;
            colourTaken.Convert(y, row, rgba, [&] { layout.RowToRGBA(row, width, rgba); });
        }
        // This changes the texture bound to unit 0, so DrawPrimitive calls ApplyStates after this
        // method, not before.
        glBindTexture(GL_TEXTURE_2D, colourTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    }
    if (depth && (!haveFrame || !SameRows(depth->memory, depthSnapshot))) {
        const CMemoryImage& memory = depth->memory;
        CopyRows(memory, depthSnapshot);
        const CGLPixelLayout layout(memory.m_Format);
        const size_t rowBytes = size_t(width) * memory.BytesPerPixel();
        depthScratch.resize(size_t(width) * height);
        depthTaken.Size(rowBytes, sizeof(float) * width, height);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = depthSnapshot.data() + rowBytes * y;
            float* depths = depthScratch.data() + size_t(width) * y;
            depthTaken.Convert(y, row, depths, [&] { layout.RowToDepth(row, width, depths); });
        }
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), GL_DEPTH_COMPONENT, GL_FLOAT,
                        depthScratch.data());
    }
    haveFrame = true;
}

// After drawing: the surfaces receive what the device drew.
void CGLDirect3DDevice::CImpl::WriteBack() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (colourDrawn) {
        CMemoryImage& screen = colour->memory;
        scratch.resize(size_t(width) * height * 4);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                     GL_UNSIGNED_BYTE, scratch.data());
        const CGLPixelLayout layout(screen.m_Format);
        colourWritten.Size(size_t(width) * 4, size_t(width) * screen.BytesPerPixel(), height);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* rgba = scratch.data() + size_t(width) * 4 * y;
            uint8_t* row = screen.Row(static_cast<int32_t>(y));
            colourWritten.Convert(y, rgba, row, [&] { layout.RGBAToRow(rgba, width, row); });
        }
        // Copied from the surface after the conversion, not from GL's pixels. The next
        // TakeSurfaces then finds the surface unchanged and keeps the framebuffer, whose 8 bits a
        // channel may be finer than what a 16-bit surface holds. The depth snapshot below works
        // alike.
        CopyRows(screen, colourSnapshot);
        // If this surface is also used as a texture, TextureOf sees the new count and uploads it
        // again.
        ++colour->generation;
    }
    if (depthDrawn && depth) {
        CMemoryImage& memory = depth->memory;
        depthScratch.resize(size_t(width) * height);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                     GL_DEPTH_COMPONENT, GL_FLOAT, depthScratch.data());
        const CGLPixelLayout layout(memory.m_Format);
        depthWritten.Size(sizeof(float) * width, size_t(width) * memory.BytesPerPixel(), height);
        for (uint32_t y = 0; y < height; ++y) {
            const float* depths = depthScratch.data() + size_t(width) * y;
            uint8_t* row = memory.Row(static_cast<int32_t>(y));
            depthWritten.Convert(y, depths, row, [&] { layout.DepthToRow(depths, width, row); });
        }
        CopyRows(memory, depthSnapshot);
        ++depth->generation;
    }
    colourDrawn = false;
    depthDrawn = false;
}

void CGLDirect3DDevice::CImpl::Upload(const CMemoryImage& source, GLuint name) {
    // The levels are read through a lock each, so the surface must not be locked meanwhile.
    CMemoryImage& memory = const_cast<CMemoryImage&>(source);
    const CGLPixelLayout layout(memory.m_Format);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint32_t levels = std::max<uint32_t>(memory.m_MipLevels, 1);
    GLint uploaded = 0;
    for (uint32_t level = 0; level < levels && layout.IsColour(); ++level) {
        // A level that cannot be locked ends the chain; those uploaded before it stay in use.
        if (!memory.Lock(level)) break;
        const uint32_t w = memory.m_Width;
        const uint32_t h = memory.m_Height;
        scratch.resize(size_t(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            layout.RowToRGBA(memory.Row(static_cast<int32_t>(y)), w,
                             scratch.data() + size_t(w) * 4 * y);
        memory.Unlock();
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
        ++uploaded;
    }
    if (uploaded == 0) {
        // A format the device cannot sample (or a surface locked elsewhere) shows white.
        const uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        uploaded = 1;
    }
    // Limits sampling to the levels present: three uploaded give a top level of 2. Without it a
    // chain that stops short is incomplete under a mipmap filter, and GL does not sample its
    // content.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
}

GLuint CGLDirect3DDevice::CImpl::TextureOf(const CSurfacePointer& surface) {
    if (!surface) return whiteTexture;
    CCachedTexture& cached = textureCache[surface.get()];
    // A surface freed since and one made at the same address are told apart by the weak link.
    const bool same = cached.name != 0 && cached.surface.lock() == surface;
    if (same && cached.generation == surface->generation) return cached.name;
    // A name already there is used again, whether the content changed or a new surface took over
    // the address.
    if (!cached.name) glGenTextures(1, &cached.name);
    cached.surface = surface;
    cached.generation = surface->generation;
    Upload(surface->memory, cached.name);
    return cached.name;
}

void CGLDirect3DDevice::CImpl::Scissor() {
    // Both edges are inclusive, hence the + 1: 0 and 639 give a width of 640. A viewport wholly
    // off the right, say 700 to 800 on a 640-wide surface, gives 639 - 700 + 1 = -60, held to 0
    // because glScissor rejects a negative size and would keep the old box.
    const int32_t left = std::max<int32_t>(viewport.left, 0);
    const int32_t top = std::max<int32_t>(viewport.top, 0);
    const int32_t right = std::min<int32_t>(viewport.right, static_cast<int32_t>(width) - 1);
    const int32_t bottom = std::min<int32_t>(viewport.bottom, static_cast<int32_t>(height) - 1);
    glScissor(left, top, std::max(right - left + 1, 0), std::max(bottom - top + 1, 0));
}

// Sets the GL states of a draw afresh from the recorded ones, so that bindings left by
// TakeSurfaces or Clear do not reach it. Of the texture stages only stage 0 takes part. With
// textured false the white texture is bound, which lets one shader serve both cases.
void CGLDirect3DDevice::CImpl::ApplyStates(bool textured) {
    const auto& rs = renderStates;
    const auto& s = stageStates[0];
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The whole surface, as the vertices are in its pixels already; the program's viewport acts
    // through the scissor alone.
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    Scissor();
    glUseProgram(program);
    glBindVertexArray(vertexArray);

    if (rs[D3DRENDERSTATE_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum source = BlendFactor(rs[D3DRENDERSTATE_SRCBLEND]);
        GLenum destination = BlendFactor(rs[D3DRENDERSTATE_DESTBLEND]);
        // The "both" blends set the two factors at once from the source blend.
        if (rs[D3DRENDERSTATE_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
            source = GL_SRC_ALPHA;
            destination = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[D3DRENDERSTATE_SRCBLEND] == 13) {
            source = GL_ONE_MINUS_SRC_ALPHA;
            destination = GL_SRC_ALPHA;
        }
        glBlendFunc(source, destination);
    } else {
        glDisable(GL_BLEND);
    }

    if (depth && rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Comparison(rs[D3DRENDERSTATE_ZFUNC]));
        glDepthMask(rs[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        // Only ever raised here: depth pending from an earlier draw must survive a later draw with
        // writing off.
        depthDrawn = depthDrawn || rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    } else {
        // GL writes no depth either while the test is off, so depthDrawn stays as it is.
        glDisable(GL_DEPTH_TEST);
    }

    glUniform3i(colourStage, static_cast<GLint>(s[D3DTSS_COLOROP]),
                static_cast<GLint>(s[D3DTSS_COLORARG1]), static_cast<GLint>(s[D3DTSS_COLORARG2]));
    glUniform3i(alphaStage, static_cast<GLint>(s[D3DTSS_ALPHAOP]),
                static_cast<GLint>(s[D3DTSS_ALPHAARG1]), static_cast<GLint>(s[D3DTSS_ALPHAARG2]));
    const uint32_t function = rs[D3DRENDERSTATE_ALPHATESTENABLE] ? rs[D3DRENDERSTATE_ALPHAFUNC] : 0;
    // Always (8) and numbers out of range become 0, which makes the shader skip the test; 7,
    // greater-equal, goes through as 7.
    glUniform1i(alphaFunction, function >= 1 && function <= 7 ? static_cast<GLint>(function) : 0);
    glUniform1f(alphaReference, static_cast<float>(rs[D3DRENDERSTATE_ALPHAREF] & 0xFF));

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textured ? TextureOf(textures[0]) : whiteTexture);
    const bool linearMag = s[D3DTSS_MAGFILTER] >= 2;
    const bool linearMin = s[D3DTSS_MINFILTER] >= 2;
    // GL folds two filters into one value: linear within a level (2) and between levels (3) give
    // GL_LINEAR_MIPMAP_LINEAR, while a mip filter below 2 keeps to level 0.
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (s[D3DTSS_MIPFILTER] == 2)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (s[D3DTSS_MIPFILTER] >= 3)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(s[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(s[D3DTSS_ADDRESSV]));
}

CGLDirect3DDevice::CGLDirect3DDevice(std::unique_ptr<CImpl> impl) : m(std::move(impl)) {}

// Defined here, where CImpl is complete, since unique_ptr must see the whole type to delete it.
CGLDirect3DDevice::~CGLDirect3DDevice() = default;

std::unique_ptr<CGLDirect3DDevice> CGLDirect3DDevice::Create(std::unique_ptr<CGLContext> context,
                                                             CSurfacePointer colour,
                                                             CSurfacePointer depth,
                                                             std::string& why) {
    // The context belongs to this call from the start, so each failure below also destroys it.
    if (!context) {
        why = "no OpenGL context";
        return nullptr;
    }
    if (!colour || !CGLPixelLayout(colour->memory.m_Format).IsColour() ||
        colour->memory.m_Width == 0 || colour->memory.m_Height == 0) {
        why = "the device draws into 16- or 32-bit RGB surfaces only";
        return nullptr;
    }
    // One width and height are used for the rows of both surfaces, so a smaller depth surface
    // would be accessed past its end.
    if (depth && (!CGLPixelLayout(depth->memory.m_Format).IsDepth() ||
                  depth->memory.m_Width != colour->memory.m_Width ||
                  depth->memory.m_Height != colour->memory.m_Height)) {
        why = "the depth surface is not a depth format of the screen's size";
        return nullptr;
    }
    auto impl = std::make_unique<CImpl>();
    impl->context = std::move(context);
    impl->colour = std::move(colour);
    impl->depth = std::move(depth);
    impl->width = impl->colour->memory.m_Width;
    impl->height = impl->colour->memory.m_Height;
    if (!impl->Build(why)) return nullptr;
    return std::unique_ptr<CGLDirect3DDevice>(new CGLDirect3DDevice(std::move(impl)));
}

HRESULT CGLDirect3DDevice::BeginScene() {
    m->inScene = true;
    // The next draw, clear or read looks at the surfaces again, so what the program wrote between
    // scenes is taken up.
    m->tookThisScene = false;
    return DD_OK;
}

HRESULT CGLDirect3DDevice::EndScene() {
    if (!m->inScene) return DD_OK;
    m->inScene = false;
    if (!m->Current()) return HOSTERR_DISPLAY;
    if (m->colourDrawn || m->depthDrawn) m->WriteBack();
    // Textures whose surfaces are gone (a module's, after it was left) are let go.
    for (auto it = m->textureCache.begin(); it != m->textureCache.end();) {
        // A texture bound by SetTexture is held strongly, so its link cannot have expired here.
        if (!it->second.surface.expired()) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.name);
        it = m->textureCache.erase(it);
    }
    return DD_OK;
}

HRESULT CGLDirect3DDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    if (state >= kRenderStates) return kInvalidParams;
    // Recorded only, and read by ApplyStates at the next draw. A state that ApplyStates does not
    // read is still kept for GetRenderState.
    m->renderStates[state] = value;
    return DD_OK;
}

HRESULT CGLDirect3DDevice::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
    if (state >= kRenderStates || !value) return kInvalidParams;
    *value = m->renderStates[state];
    return DD_OK;
}

HRESULT CGLDirect3DDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                                                uint32_t value) {
    if (stage >= kStages || state >= kStageStates) return kInvalidParams;
    m->stageStates[stage][state] = value;
    return DD_OK;
}

HRESULT CGLDirect3DDevice::SetTexture(uint32_t stage, IDirect3DTexture2* texture) {
    if (stage >= kStages) return kInvalidParams;
    // The cast gives null for a null pointer and for a texture of another class, and both unbind
    // the stage. The assignment also lets go of the surface bound before.
    const auto* surfaceTexture = dynamic_cast<const CSurfaceTexture*>(texture);
    m->textures[stage] = surfaceTexture ? surfaceTexture->GetSurface() : nullptr;
    return DD_OK;
}

HRESULT CGLDirect3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertexFormat,
                                         const void* vertices, uint32_t count, uint32_t) {
    if (type != D3DPT_TRIANGLELIST || (vertexFormat & 0xE) != D3DFVF_XYZRHW) return kInvalidParams;
    // Drops an unfinished triangle: 7 vertices become 6, and 2 become 0, which returns as a
    // success without touching GL.
    count -= count % 3;
    if (count == 0 || !vertices) return DD_OK;
    if (!m->Current()) return HOSTERR_DISPLAY;
    const bool diffuse = (vertexFormat & D3DFVF_DIFFUSE) != 0;
    const bool specular = (vertexFormat & D3DFVF_SPECULAR) != 0;
    const uint32_t texCoords = (vertexFormat >> 8) & 0xF;
    // Vertices are packed in the order position (four floats, 16 bytes), diffuse, specular,
    // texture coordinates (8 bytes a set). With diffuse, specular and one set, the coordinates
    // start at 24 and the stride is 32; without specular, 20 and 28. Specular is stepped over, and
    // only the first set is read.
    const uint32_t diffuseOffset = 16;
    const uint32_t texOffset = 16 + (diffuse ? 4 : 0) + (specular ? 4 : 0);
    const uint32_t stride = texOffset + 8 * texCoords;

    m->TakeSurfaces();
    m->ApplyStates(texCoords > 0 && m->textures[0] != nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, m->vertexBuffer);
    // Copies the vertices, so the caller's memory is free again on return. The attribute pointers
    // below refer to the buffer bound here.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size_t(stride) * count), vertices,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(kPositionAttribute);
    glVertexAttribPointer(kPositionAttribute, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          nullptr);
    if (diffuse) {
        // 0xAARRGGBB lies in memory as B, G, R, A.
        glEnableVertexAttribArray(kDiffuseAttribute);
        // GL_BGRA in place of a count makes GL reorder the bytes, and it requires normalised
        // values: 255 arrives as 1.0.
        glVertexAttribPointer(kDiffuseAttribute, static_cast<GLint>(GL_BGRA), GL_UNSIGNED_BYTE,
                              GL_TRUE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(uintptr_t(diffuseOffset)));
    } else {
        glDisableVertexAttribArray(kDiffuseAttribute);
        // With the array off, GL hands this constant to each vertex; white leaves the texture's
        // colour unchanged when multiplied.
        glVertexAttrib4f(kDiffuseAttribute, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (texCoords > 0) {
        glEnableVertexAttribArray(kTexCoordAttribute);
        glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(uintptr_t(texOffset)));
    } else {
        glDisableVertexAttribArray(kTexCoordAttribute);
        glVertexAttrib2f(kTexCoordAttribute, 0.0f, 0.0f);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    m->colourDrawn = true;
    // Outside a scene no EndScene will deliver the result.
    if (!m->inScene) m->WriteBack();
    return DD_OK;
}

HRESULT CGLDirect3DDevice::SetViewport(const CRect& rect) {
    // Equal edges are one pixel wide or high, as edges are inclusive, so only reversed ones are
    // refused. Parts off the surface are accepted and cut by Scissor.
    if (rect.right < rect.left || rect.bottom < rect.top) return kInvalidParams;
    m->viewport = rect;
    return DD_OK;
}

HRESULT CGLDirect3DDevice::Clear(uint32_t flags, uint32_t colour, float depth) {
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    // Asking for depth without a depth surface is not an error; that part of the clear is dropped.
    if ((flags & D3DCLEAR_ZBUFFER) && m->depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (!mask) return DD_OK;
    if (!m->Current()) return HOSTERR_DISPLAY;
    // Needed for a clear as well: outside the viewport the old content stays, and WriteBack writes
    // the entire surface.
    m->TakeSurfaces();
    glBindFramebuffer(GL_FRAMEBUFFER, m->framebuffer);
    m->Scissor();
    // Split from 0xAARRGGBB: 0xFFFF8000 gives red 1.0, green 128 / 255 = 0.502, blue 0 and alpha
    // 1.0.
    glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour & 0xFF) / 255.0f,
                 static_cast<float>(colour >> 24) / 255.0f);
    glClearDepth(std::clamp(depth, 0.0f, 1.0f));
    // glClear obeys the depth mask, which an earlier draw with depth writing off leaves at false.
    glDepthMask(GL_TRUE);
    glClear(mask);
    m->colourDrawn = m->colourDrawn || (mask & GL_COLOR_BUFFER_BIT) != 0;
    m->depthDrawn = m->depthDrawn || (mask & GL_DEPTH_BUFFER_BIT) != 0;
    if (!m->inScene) m->WriteBack();
    return DD_OK;
}

D3DDEVICEDESC CGLDirect3DDevice::Description() {
    D3DDEVICEDESC description;
    description.dwFlags = 0x7FF; // every field of the description is valid
    description.dwDeviceZBufferBitDepth = DDBD_16;
    description.dwAlphaCmpCaps = 0xFF; // the eight comparisons
    description.dwRasterCaps = 0x10;   // depth test
    description.dwMaxTextureWidth = 1024;
    description.dwSrcBlendCaps = 0x1FFF;
    description.dwDestBlendCaps = 0x7FF;
    description.dwTextureOpCaps = 0x1F; // DISABLE to MODULATE2X
    return description;
}

// A format listed here must be one CGLPixelLayout counts as colour, as Upload shows any other as
// white.
std::vector<CPixelFormat> CGLDirect3DDevice::TextureFormats() {
    std::vector<CPixelFormat> formats;
    for (uint32_t code :
         {CPixelFormat::CodeR5G6B5, CPixelFormat::CodeR5G5B5, CPixelFormat::CodeA1R5G5B5,
          CPixelFormat::CodeA4R4G4B4, CPixelFormat::CodeA8R8G8B8})
        formats.push_back(CPixelFormat::FromCode(code));
    return formats;
}

HRESULT CGLDirect3DDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) {
    if (hardware) *hardware = Description();
    if (software) *software = D3DDEVICEDESC();
    return DD_OK;
}

// Returns the framebuffer as 0xAARRGGBB, surface row 0 first, after taking up the program's own
// writes. In a scene this may be the one look at the surfaces, so later writes wait for the next
// scene. If the context cannot be made current, the pixels are all 0.
std::vector<uint32_t> CGLDirect3DDevice::ReadColour() {
    std::vector<uint32_t> pixels(size_t(m->width) * m->height);
    if (!m->Current()) return pixels;
    m->TakeSurfaces();
    std::vector<uint8_t> rgba(pixels.size() * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m->framebuffer);
    glReadPixels(0, 0, static_cast<GLsizei>(m->width), static_cast<GLsizei>(m->height), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    // Bytes come as R, G, B, A: 0x11, 0x22, 0x33, 0xFF become 0xFF112233.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgba[4 * i + 3]) << 24 | uint32_t(rgba[4 * i]) << 16 |
                    uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
    return pixels;
}

// Works like ReadColour, with zeros if the context fails, but gives the depth floats GL tests
// against, not the surface's own encoding.
std::vector<float> CGLDirect3DDevice::ReadDepth() {
    std::vector<float> depths(size_t(m->width) * m->height);
    if (!m->Current()) return depths;
    m->TakeSurfaces();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m->framebuffer);
    glReadPixels(0, 0, static_cast<GLsizei>(m->width), static_cast<GLsizei>(m->height),
                 GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    return depths;
}

uint32_t CGLDirect3DDevice::GetWidth() const {
    return m->width;
}

uint32_t CGLDirect3DDevice::GetHeight() const {
    return m->height;
}
