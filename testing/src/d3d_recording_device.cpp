/*
 * Stands in for a Direct3D device by noting the calls made on it instead of drawing. A noted call
 * becomes an entry in m_Calls, in the order made, with its arguments as text. The state and
 * texture setters also keep the latest value in maps, which the lookups at the end read back. The
 * device methods return m_Result whatever their arguments were.
 */
#include "testing/d3d_recording_device.h"

#include <cstdio>
#include <cstring>

namespace {

// Arguments the format does not use are ignored by snprintf, so one helper serves calls with one
// to four numbers. Text beyond 95 characters is cut off.
std::string Format(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

} // namespace

HRESULT CRecordingD3DDevice::BeginScene() {
    m_Calls.push_back({"BeginScene", {}, 0});
    return m_Result;
}

HRESULT CRecordingD3DDevice::EndScene() {
    m_Calls.push_back({"EndScene", {}, 0});
    return m_Result;
}

HRESULT CRecordingD3DDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    m_Calls.push_back({Format("SetRenderState %u %u", state, value), {}, 0});
    m_RenderStates[state] = value;
    return m_Result;
}

HRESULT CRecordingD3DDevice::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
    m_Calls.push_back({Format("GetRenderState %u", state), {}, 0});
    // A state that was not set through this device reads back as 0.
    if (value) *value = RenderState(state, 0);
    return m_Result;
}

HRESULT CRecordingD3DDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                                                  uint32_t value) {
    m_Calls.push_back({Format("SetTextureStageState %u %u %u", stage, state, value), {}, 0});
    m_StageStates[{stage, state}] = value;
    return m_Result;
}

HRESULT CRecordingD3DDevice::SetTexture(uint32_t stage, IDirect3DTexture2* texture) {
    // The text tells only whether a texture was bound; which one it was is kept in m_Textures.
    m_Calls.push_back({Format("SetTexture %u ", stage) + (texture ? "texture" : "none"), {}, 0});
    m_Textures[stage] = texture;
    return m_Result;
}

uint32_t CRecordingD3DDevice::VertexSize(uint32_t vertexFormat) {
    // Of the position formats only XYZRHW is counted, as four floats. Bits 8 to 11 give the number
    // of texture coordinate sets, 8 bytes each, so XYZRHW with diffuse, specular and one set is 16
    // + 4 + 4 + 8 = 32 bytes.
    uint32_t size = (vertexFormat & D3DFVF_XYZRHW) ? 16 : 0;
    if (vertexFormat & D3DFVF_DIFFUSE) size += 4;
    if (vertexFormat & D3DFVF_SPECULAR) size += 4;
    return size + 8 * ((vertexFormat >> 8) & 0xF);
}

HRESULT CRecordingD3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertexFormat,
                                           const void* vertices, uint32_t count, uint32_t flags) {
    Call call{Format("DrawPrimitive %u 0x%x %u 0x%x", type, vertexFormat, count, flags), {}, count};
    const size_t bytes = size_t(VertexSize(vertexFormat)) * count;
    call.vertices.resize(bytes);
    // The vertices are copied because the caller may reuse its buffer after the call. With no
    // bytes to copy, the pointer is not touched and may be null.
    if (bytes) std::memcpy(call.vertices.data(), vertices, bytes);
    m_Calls.push_back(std::move(call));
    return m_Result;
}

HRESULT CRecordingD3DDevice::SetViewport(const CRect& rect) {
    char text[96];
    std::snprintf(text, sizeof text, "SetViewport %d %d %d %d", int(rect.left), int(rect.top),
                  int(rect.right), int(rect.bottom));
    m_Calls.push_back({text, {}, 0});
    return m_Result;
}

HRESULT CRecordingD3DDevice::Clear(uint32_t flags, uint32_t colour, float depth) {
    char text[96];
    std::snprintf(text, sizeof text, "Clear %u 0x%08x %g", flags, colour, double(depth));
    m_Calls.push_back({text, {}, 0});
    return m_Result;
}

// Unlike the other device methods, this one leaves no entry in m_Calls.
HRESULT CRecordingD3DDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) {
    if (hardware) *hardware = m_Hardware;
    if (software) *software = m_Software;
    return m_Result;
}

std::vector<std::string> CRecordingD3DDevice::Texts() const {
    std::vector<std::string> texts;
    for (const Call& call : m_Calls) texts.push_back(call.text);
    return texts;
}

// The pointers refer to entries inside m_Calls and hold only as long as those entries stay where
// they are.
std::vector<const CRecordingD3DDevice::Call*> CRecordingD3DDevice::Draws() const {
    std::vector<const Call*> draws;
    for (const Call& call : m_Calls)
        if (call.text.rfind("DrawPrimitive", 0) == 0) draws.push_back(&call);
    return draws;
}

// The caller picks the value for a state that was not set, so it can tell that case from a stored
// 0.
uint32_t CRecordingD3DDevice::RenderState(D3DRENDERSTATETYPE state, uint32_t missing) const {
    const auto found = m_RenderStates.find(state);
    return found == m_RenderStates.end() ? missing : found->second;
}

uint32_t CRecordingD3DDevice::StageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                                         uint32_t missing) const {
    const auto found = m_StageStates.find({stage, state});
    return found == m_StageStates.end() ? missing : found->second;
}

IDirect3DTexture2* CRecordingD3DDevice::Texture(uint32_t stage) const {
    const auto found = m_Textures.find(stage);
    return found == m_Textures.end() ? nullptr : found->second;
}
