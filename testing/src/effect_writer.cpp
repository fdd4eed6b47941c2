/*
 * Assembles the text of effect scripts and of the configuration that names an effect's files. In
 * CSesWriter, Layer, Main and Raw append to m_Text in call order and return the writer for
 * chaining, whereas Block, Call, Loop and Parallel return fragments to be passed in as statements.
 * CEffWriter joins ready-made records under a heading, and FxAutoConfig relies on
 * CEntityScriptWriter for its lines.
 */
#include "testing/effect_writer.h"

#include "testing/entity_script_writer.h"

CSesWriter& CSesWriter::Layer(const char* word, const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& keys) {
    m_Text += std::string(word) + " EFFECT LAYER " + name + "\n{\n";
    for (const auto& [key, value] : keys) m_Text += "    " + key + " = " + value + "\n";
    m_Text += "}\n";
    return *this;
}

CSesWriter& CSesWriter::Mapping(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& keys) {
    return Layer("MAPPING", name, keys);
}

CSesWriter& CSesWriter::Transparency(const std::string& name,
                                     const std::vector<std::pair<std::string, std::string>>& keys) {
    return Layer("TRANSPARENCY", name, keys);
}

// Puts the semicolon after each statement, so fragments from Call, Loop and Parallel must come
// without one. Nested as a statement, Loop({Call("a", 5)}, 3) becomes "loop(3) {", "a(5);" and
// "};" on separate lines.
std::string CSesWriter::Block(const std::vector<std::string>& statements) {
    std::string text = "{\n";
    for (const std::string& statement : statements) text += "    " + statement + ";\n";
    return text + "}";
}

CSesWriter& CSesWriter::Main(const std::vector<std::string>& frames,
                             const std::vector<std::string>& statements) {
    m_Text += "main";
    // Frames {"a", "b"} give "main : effet a, b"; with no frames the whole clause, colon included,
    // is left out.
    if (!frames.empty()) {
        m_Text += " : effet ";
        for (size_t i = 0; i < frames.size(); ++i) m_Text += (i ? ", " : "") + frames[i];
    }
    m_Text += "\n" + Block(statements) + "\n";
    return *this;
}

CSesWriter& CSesWriter::Raw(const std::string& text) {
    m_Text += text + "\n";
    return *this;
}

std::string CSesWriter::Call(const std::string& layer, int rate) {
    return layer + "(" + std::to_string(rate) + ")";
}

// A negative count writes empty parentheses, "loop()", while 0 is written out as "loop(0)".
std::string CSesWriter::Loop(const std::vector<std::string>& statements, int count) {
    return "loop(" + (count < 0 ? std::string() : std::to_string(count)) + ") " + Block(statements);
}

std::string
CSesWriter::Parallel(const std::vector<std::pair<int, std::vector<std::string>>>& entries) {
    std::string text = "parallelEffects {\n";
    for (const auto& [frame, statements] : entries)
        text += "Frame " + std::to_string(frame) + " : " + Block(statements) + "\n";
    return text + "}";
}

std::string CEffWriter::Autonome(const std::vector<std::string>& records) {
    std::string text = "EFFET SPECIAL AUTONOME\n";
    for (const std::string& record : records) text += record + "\n";
    return text;
}

std::string CEffWriter::Perso(const std::vector<std::string>& records) {
    std::string text = "EFFET SPECIAL PERSO\n";
    for (const std::string& record : records) text += record + "\n";
    return text;
}

std::string FxAutoConfig(const std::string& mesh, const std::string& texture,
                         const std::string& anim, const std::string& automaton,
                         const std::string& program) {
    CEntityScriptWriter writer;
    writer.Section("Path");
    // The table fixes the output order, which differs from the parameter order, and pairs each
    // keyword with its argument. The five parameters share one type, so a swapped pair would still
    // compile. Keys with an empty value produce no line.
    const std::pair<const char*, const std::string*> keys[] = {{"Auto", &automaton},
                                                               {"Mesh", &mesh},
                                                               {"Anim", &anim},
                                                               {"Texture", &texture},
                                                               {"Program", &program}};
    for (const auto& [key, value] : keys)
        if (!value->empty()) writer.Text(key, *value);
    return writer.Build();
}
