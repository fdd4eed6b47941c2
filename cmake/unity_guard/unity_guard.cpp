// A clang plugin for the checking build: a compile error wherever a unity batch changes what a
// name finds. Each reference in one source file of a batch (a .cpp or .cc included by the batch's
// generated unit) must find a declaration that its own file or a header makes: when every
// declaration of what it finds lies in another source file of the batch, the file compiled
// alone would find something else or nothing, and the batch has silently changed its meaning.
// The same holds for a macro that one source file defines and another expands or tests.
#include <clang/AST/ASTConsumer.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendPluginRegistry.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>
#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/Support/Path.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace clang;

namespace {

// Which source file of the batch a location lies in (its expansion, so that a macro's tokens
// count where the macro is used); null for a header, the generated unit and what has no file.
class CSourceFiles {
public:
    explicit CSourceFiles(const SourceManager& sm) : m_Sources(sm) {}

    const FileEntry* Of(SourceLocation loc) {
        if (loc.isInvalid()) return nullptr;
        FileID id = m_Sources.getFileID(m_Sources.getExpansionLoc(loc));
        auto [it, added] = m_Files.try_emplace(id, nullptr);
        if (added) it->second = Classify(id);
        return it->second;
    }

    std::string NameOf(const FileEntry* file) const {
        return llvm::sys::path::filename(file->getName()).str();
    }

    const SourceManager& Manager() const { return m_Sources; }

private:
    const FileEntry* Classify(FileID id) const {
        const FileEntry* file = m_Sources.getFileEntryForID(id);
        if (!file) return nullptr;
        StringRef extension = llvm::sys::path::extension(file->getName());
        return extension == ".cpp" || extension == ".cc" ? file : nullptr;
    }

    const SourceManager& m_Sources;
    llvm::DenseMap<FileID, const FileEntry*> m_Files;
};

// A declaration is seen by a file when one of its declarations, or of the template it was
// instantiated from, lies in that file or in a header.
class CDeclarationFiles {
public:
    explicit CDeclarationFiles(CSourceFiles& files) : m_Files(files) {}

    // The source file that alone declares what `file` refers to, or null when `file` sees it.
    const FileEntry* OnlyElsewhere(const Decl* decl, const FileEntry* file) {
        const Where& where = WhereOf(decl);
        if (where.header) return nullptr;
        for (const FileEntry* each : where.sources)
            if (each == file) return nullptr;
        return where.sources.empty() ? nullptr : where.sources.front();
    }

private:
    struct Where {
        bool header = false;
        llvm::SmallVector<const FileEntry*, 2> sources;
    };

    const Where& WhereOf(const Decl* decl) {
        decl = decl->getCanonicalDecl();
        auto it = m_Known.find(decl);
        if (it != m_Known.end()) return it->second;
        Where where;
        if (const auto* function = dyn_cast<FunctionDecl>(decl);
            function && function->getBuiltinID())
            where.header = true;
        Add(decl, where);
        Add(PatternOf(decl), where);
        return m_Known.try_emplace(decl, std::move(where)).first->second;
    }

    void Add(const Decl* decl, Where& where) {
        if (!decl) return;
        for (const Decl* each : decl->redecls()) {
            // The compiler's own (a builtin takes the place of its first use) are everyone's.
            const FileEntry* file = each->isImplicit() ? nullptr : m_Files.Of(each->getLocation());
            if (!file) {
                where.header = true;
                return;
            }
            if (llvm::find(where.sources, file) == where.sources.end())
                where.sources.push_back(file);
        }
    }

    static const Decl* PatternOf(const Decl* decl) {
        if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
            if (const FunctionTemplateDecl* primary = function->getPrimaryTemplate())
                return primary;
            return function->getTemplateInstantiationPattern();
        }
        if (const auto* record = dyn_cast<ClassTemplateSpecializationDecl>(decl))
            return record->getSpecializedTemplate();
        if (const auto* record = dyn_cast<CXXRecordDecl>(decl))
            return record->getTemplateInstantiationPattern();
        if (const auto* variable = dyn_cast<VarDecl>(decl))
            return variable->getTemplateInstantiationPattern();
        if (const auto* enumeration = dyn_cast<EnumDecl>(decl))
            return enumeration->getTemplateInstantiationPattern();
        return nullptr;
    }

    CSourceFiles& m_Files;
    llvm::DenseMap<const Decl*, Where> m_Known;
};

class CReporter {
public:
    CReporter(DiagnosticsEngine& diagnostics, CSourceFiles& files)
        : m_Diagnostics(diagnostics), m_Files(files) {
        m_Error = diagnostics.getCustomDiagID(
            DiagnosticsEngine::Error,
            "'%0' is declared only in %1, another file of this unity batch: %2 compiled alone "
            "would not find it; name it for its file or share it through a header");
        m_MacroError = diagnostics.getCustomDiagID(
            DiagnosticsEngine::Error,
            "macro '%0' is defined only in %1, another file of this unity batch: %2 compiled "
            "alone would not see it; define it in this file or a header, or #undef it after use");
        m_Declared = diagnostics.getCustomDiagID(DiagnosticsEngine::Note, "declared here");
        m_Defined = diagnostics.getCustomDiagID(DiagnosticsEngine::Note, "defined here");
    }

    void Name(SourceLocation at, const FileEntry* user, const FileEntry* owner, std::string name,
              SourceLocation declared) {
        m_Diagnostics.Report(at, m_Error) << name << m_Files.NameOf(owner) << m_Files.NameOf(user);
        m_Diagnostics.Report(declared, m_Declared);
    }

    void Macro(SourceLocation at, const FileEntry* user, const FileEntry* owner, StringRef name,
               SourceLocation defined) {
        m_Diagnostics.Report(at, m_MacroError)
            << name << m_Files.NameOf(owner) << m_Files.NameOf(user);
        m_Diagnostics.Report(defined, m_Defined);
    }

private:
    DiagnosticsEngine& m_Diagnostics;
    CSourceFiles& m_Files;
    unsigned m_Error = 0;
    unsigned m_MacroError = 0;
    unsigned m_Declared = 0;
    unsigned m_Defined = 0;
};

class CReferences : public RecursiveASTVisitor<CReferences> {
public:
    CReferences(CSourceFiles& files, CReporter& reporter)
        : m_Files(files), m_Declarations(files), m_Reporter(reporter) {}

    bool shouldVisitTemplateInstantiations() const { return true; }

    // What a header declares is the header's: its references are left alone, which also keeps the
    // walk off the standard library and GoogleTest.
    bool TraverseDecl(Decl* decl) {
        if (!decl) return true;
        if (!isa<TranslationUnitDecl>(decl) && !m_Files.Of(decl->getLocation())) return true;
        return RecursiveASTVisitor::TraverseDecl(decl);
    }

    bool VisitDeclRefExpr(DeclRefExpr* expr) {
        Check(expr->getLocation(), expr->getDecl());
        return true;
    }
    bool VisitTagTypeLoc(TagTypeLoc type) {
        Check(type.getNameLoc(), type.getDecl());
        return true;
    }
    bool VisitTypedefTypeLoc(TypedefTypeLoc type) {
        Check(type.getNameLoc(), type.getTypedefNameDecl());
        return true;
    }
    bool VisitTemplateSpecializationTypeLoc(TemplateSpecializationTypeLoc type) {
        Check(type.getTemplateNameLoc(), type.getTypePtr()->getTemplateName().getAsTemplateDecl());
        return true;
    }
    bool VisitUsingDirectiveDecl(UsingDirectiveDecl* directive) {
        if (!directive->isImplicit())
            Check(directive->getIdentLocation(), directive->getNominatedNamespace());
        return true;
    }
    bool VisitUsingDecl(UsingDecl* declaration) {
        for (const UsingShadowDecl* shadow : declaration->shadows())
            Check(declaration->getLocation(), shadow->getTargetDecl());
        return true;
    }

private:
    void Check(SourceLocation at, const NamedDecl* decl) {
        if (!decl || at.isInvalid()) return;
        const FileEntry* user = m_Files.Of(at);
        if (!user) return;
        const FileEntry* owner = m_Declarations.OnlyElsewhere(decl, user);
        // A template's body is walked once more for each of its instantiations.
        if (!owner || !m_Reported.insert({at.getRawEncoding(), decl}).second) return;
        m_Reporter.Name(at, user, owner, decl->getQualifiedNameAsString(), decl->getLocation());
    }

    CSourceFiles& m_Files;
    CDeclarationFiles m_Declarations;
    CReporter& m_Reporter;
    llvm::DenseSet<std::pair<unsigned, const NamedDecl*>> m_Reported;
};

class CMacroUses : public PPCallbacks {
public:
    CMacroUses(CSourceFiles& files, CReporter& reporter) : m_Files(files), m_Reporter(reporter) {}

    void MacroExpands(const Token& name, const MacroDefinition& definition, SourceRange range,
                      const MacroArgs*) override {
        Check(range.getBegin(), name, definition);
    }
    void Defined(const Token& name, const MacroDefinition& definition, SourceRange range) override {
        Check(range.getBegin(), name, definition);
    }
    void Ifdef(SourceLocation at, const Token& name, const MacroDefinition& definition) override {
        Check(at, name, definition);
    }
    void Ifndef(SourceLocation at, const Token& name, const MacroDefinition& definition) override {
        Check(at, name, definition);
    }
    void Elifdef(SourceLocation at, const Token& name, const MacroDefinition& definition) override {
        Check(at, name, definition);
    }
    void Elifndef(SourceLocation at, const Token& name,
                  const MacroDefinition& definition) override {
        Check(at, name, definition);
    }

private:
    void Check(SourceLocation at, const Token& name, const MacroDefinition& definition) {
        const MacroInfo* macro = definition.getMacroInfo();
        if (!macro) return;
        const FileEntry* user = m_Files.Of(at);
        if (!user) return;
        const FileEntry* owner = m_Files.Of(macro->getDefinitionLoc());
        if (!owner || owner == user) return;
        m_Reporter.Macro(m_Files.Manager().getExpansionLoc(at), user, owner,
                         name.getIdentifierInfo()->getName(), macro->getDefinitionLoc());
    }

    CSourceFiles& m_Files;
    CReporter& m_Reporter;
};

class CUnityGuard : public ASTConsumer {
public:
    explicit CUnityGuard(CompilerInstance& compiler)
        : m_Files(std::make_unique<CSourceFiles>(compiler.getSourceManager())),
          m_Reporter(std::make_unique<CReporter>(compiler.getDiagnostics(), *m_Files)) {
        compiler.getPreprocessor().addPPCallbacks(
            std::make_unique<CMacroUses>(*m_Files, *m_Reporter));
    }

    // Only what this unit parses: the declarations of a precompiled header are the headers'.
    bool HandleTopLevelDecl(DeclGroupRef group) override {
        for (Decl* decl : group)
            if (m_Files->Of(decl->getLocation())) m_Parsed.push_back(decl);
        return true;
    }

    // Walked at the end, once the templates of the sources have been instantiated.
    void HandleTranslationUnit(ASTContext&) override {
        CReferences references(*m_Files, *m_Reporter);
        for (Decl* decl : m_Parsed) references.TraverseDecl(decl);
    }

private:
    std::unique_ptr<CSourceFiles> m_Files;
    std::unique_ptr<CReporter> m_Reporter;
    std::vector<Decl*> m_Parsed;
};

class CUnityGuardAction : public PluginASTAction {
protected:
    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& compiler, StringRef) override {
        return std::make_unique<CUnityGuard>(compiler);
    }
    bool ParseArgs(const CompilerInstance&, const std::vector<std::string>&) override {
        return true;
    }
    ActionType getActionType() override { return AddAfterMainAction; }
};

} // namespace

static FrontendPluginRegistry::Add<CUnityGuardAction>
    unity_guard("unity-guard", "refuses a name that a unity batch finds in another source file");
