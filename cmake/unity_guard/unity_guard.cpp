// A clang plugin for the checking build: a compile error wherever a unity batch changes what a
// name finds. Each reference in one source file of a batch (a .cpp or .cc included by the batch's
// generated unit) must find a declaration that its own file makes or a header that it includes
// (itself, or through the headers it includes), and must find it the way the file alone would:
// when every declaration of what it finds lies in another source file of the batch, or in a
// header that only another file includes, or when the name reaches it only through a
// using-directive or using-declaration of another file, the file compiled alone would find
// something else or nothing, and the batch has silently changed its meaning. The same holds for
// a namespace alias that a file names, and for a macro that a file expands or tests.
#include <clang/AST/ASTConsumer.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendPluginRegistry.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>
#include <clang/Sema/Sema.h>
#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/SmallPtrSet.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/Support/Path.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace clang;

namespace {

// Which file of the batch a location lies in (its expansion, so that a macro's tokens count where
// the macro is used). A source file is a .cpp or .cc; what the generated unit, the command line
// or a precompiled header holds has no file here, for every file of the batch sees it.
class CSourceFiles {
public:
    explicit CSourceFiles(const SourceManager& sm) : m_Sources(sm) {}

    // The source file a location lies in; null for a header and for what has no file.
    const FileEntry* Of(SourceLocation loc) {
        const FileEntry* file = HomeOf(loc);
        return file && IsSource(file) ? file : nullptr;
    }

    // The source file or header a location lies in; null for what every file sees.
    const FileEntry* HomeOf(SourceLocation loc) {
        if (loc.isInvalid()) return nullptr;
        SourceLocation expansion = m_Sources.getExpansionLoc(loc);
        if (m_Sources.isLoadedSourceLocation(expansion)) return nullptr;
        const FileEntry* file = m_Sources.getFileEntryForID(m_Sources.getFileID(expansion));
        return file && (file != MainFile() || IsSource(file)) ? file : nullptr;
    }

    bool IsSource(const FileEntry* file) {
        auto [it, added] = m_IsSource.try_emplace(file, false);
        if (added) {
            StringRef extension = llvm::sys::path::extension(file->getName());
            it->second = extension == ".cpp" || extension == ".cc";
        }
        return it->second;
    }

    const FileEntry* MainFile() const {
        return m_Sources.getFileEntryForID(m_Sources.getMainFileID());
    }

    std::string NameOf(const FileEntry* file) const {
        return llvm::sys::path::filename(file->getName()).str();
    }

    const SourceManager& Manager() const { return m_Sources; }

private:
    const SourceManager& m_Sources;
    llvm::DenseMap<const FileEntry*, bool> m_IsSource;
};

// Who includes what, so that a header counts only for the source files that include it, itself
// or through other headers. A header that a guard or #pragma once keeps from being read twice
// still counts for the second file that includes it: the edges are the directives, not the reads.
class CIncludeGraph {
public:
    explicit CIncludeGraph(CSourceFiles& files) : m_Files(files) {}

    void Add(SourceLocation directive, const FileEntry* included) {
        if (!included) return;
        if (m_Files.IsSource(included)) {
            if (llvm::find(m_Sources, included) == m_Sources.end()) m_Sources.push_back(included);
            return;
        }
        // From the generated unit or the command line: every file's.
        m_Edges[m_Files.HomeOf(directive)].push_back(included);
    }

    // Whether `user` sees what a file declares: its own file, a header it includes, or a header
    // of every file's. Asked only once the whole unit has been read.
    bool Sees(const FileEntry* user, const FileEntry* home) {
        if (!home || home == user) return true;
        return Reached(nullptr).contains(home) || Reached(user).contains(home);
    }

    // A source file of the batch that includes `header`, or null.
    const FileEntry* IncluderOf(const FileEntry* header) {
        for (const FileEntry* source : m_Sources)
            if (Reached(source).contains(header)) return source;
        return nullptr;
    }

private:
    const llvm::DenseSet<const FileEntry*>& Reached(const FileEntry* root) {
        auto [it, added] = m_Reached.try_emplace(root);
        if (!added) return it->second;
        llvm::DenseSet<const FileEntry*>& reached = it->second;
        llvm::SmallVector<const FileEntry*, 64> pending{root};
        while (!pending.empty()) {
            auto edges = m_Edges.find(pending.pop_back_val());
            if (edges == m_Edges.end()) continue;
            for (const FileEntry* header : edges->second)
                if (reached.insert(header).second) pending.push_back(header);
        }
        return reached;
    }

    CSourceFiles& m_Files;
    llvm::DenseMap<const FileEntry*, llvm::SmallVector<const FileEntry*, 4>> m_Edges;
    std::vector<const FileEntry*> m_Sources;
    llvm::DenseMap<const FileEntry*, llvm::DenseSet<const FileEntry*>> m_Reached;
};

// Where a declaration lies: every declaration of it, in a source file or a header, or somewhere
// every file sees. What a template makes is where the template or partial specialization it was
// made from lies; an explicit specialization lies where it is declared, not where its template is,
// for a file that does not see it would make its own from the template.
class CDeclarationFiles {
public:
    CDeclarationFiles(CSourceFiles& files, CIncludeGraph& includes)
        : m_Files(files), m_Includes(includes) {}

    // A file that declares what `user` refers to, when `user` sees none of them; else null.
    // Another source file comes before a header that `user` does not include.
    const FileEntry* Unseen(const Decl* decl, const FileEntry* user) {
        const Where& where = WhereOf(decl);
        if (where.everyones) return nullptr;
        const FileEntry* unseen = nullptr;
        for (const FileEntry* each : where.files) {
            if (m_Includes.Sees(user, each)) return nullptr;
            if (!unseen || (m_Files.IsSource(each) && !m_Files.IsSource(unseen))) unseen = each;
        }
        return unseen;
    }

private:
    struct Where {
        bool everyones = false;
        llvm::SmallVector<const FileEntry*, 2> files;
    };

    const Where& WhereOf(const Decl* decl) {
        decl = decl->getCanonicalDecl();
        auto it = m_Known.find(decl);
        if (it != m_Known.end()) return it->second;
        Where where;
        // The compiler's own builtins (not the library's, which headers declare) are everyone's.
        if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
            unsigned builtin = function->getBuiltinID();
            if (builtin && !decl->getASTContext().BuiltinInfo.isPredefinedLibFunction(builtin))
                where.everyones = true;
        }
        const Decl* pattern = PatternOf(decl);
        switch (SpecializationKindOf(decl)) {
        case TSK_ImplicitInstantiation:
            Add(pattern ? pattern : decl, where);
            break;
        case TSK_ExplicitSpecialization:
            Add(decl, where);
            break;
        default:
            Add(decl, where);
            Add(pattern, where);
        }
        return m_Known.try_emplace(decl, std::move(where)).first->second;
    }

    void Add(const Decl* decl, Where& where) {
        if (!decl) return;
        for (const Decl* each : decl->redecls()) {
            // The compiler's own (a builtin takes the place of its first use) are everyone's.
            const FileEntry* file =
                each->isImplicit() ? nullptr : m_Files.HomeOf(each->getLocation());
            if (!file) {
                where.everyones = true;
                return;
            }
            if (llvm::find(where.files, file) == where.files.end()) where.files.push_back(file);
        }
    }

    static TemplateSpecializationKind SpecializationKindOf(const Decl* decl) {
        if (const auto* function = dyn_cast<FunctionDecl>(decl))
            return function->getTemplateSpecializationKind();
        if (const auto* record = dyn_cast<CXXRecordDecl>(decl))
            return record->getTemplateSpecializationKind();
        if (const auto* variable = dyn_cast<VarDecl>(decl))
            return variable->getTemplateSpecializationKind();
        if (const auto* enumeration = dyn_cast<EnumDecl>(decl))
            return enumeration->getTemplateSpecializationKind();
        return TSK_Undeclared;
    }

    static const Decl* PatternOf(const Decl* decl) {
        if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
            if (const FunctionTemplateDecl* primary = function->getPrimaryTemplate())
                return primary;
            return function->getTemplateInstantiationPattern();
        }
        if (const auto* record = dyn_cast<ClassTemplateSpecializationDecl>(decl)) {
            auto pattern = record->getSpecializedTemplateOrPartial();
            if (auto* partial = pattern.dyn_cast<ClassTemplatePartialSpecializationDecl*>())
                return partial;
            return pattern.get<ClassTemplateDecl*>();
        }
        if (const auto* record = dyn_cast<CXXRecordDecl>(decl))
            return record->getTemplateInstantiationPattern();
        if (const auto* variable = dyn_cast<VarTemplateSpecializationDecl>(decl)) {
            auto pattern = variable->getSpecializedTemplateOrPartial();
            if (auto* partial = pattern.dyn_cast<VarTemplatePartialSpecializationDecl*>())
                return partial;
            return pattern.get<VarTemplateDecl*>();
        }
        if (const auto* variable = dyn_cast<VarDecl>(decl))
            return variable->getTemplateInstantiationPattern();
        if (const auto* enumeration = dyn_cast<EnumDecl>(decl))
            return enumeration->getTemplateInstantiationPattern();
        return nullptr;
    }

    CSourceFiles& m_Files;
    CIncludeGraph& m_Includes;
    llvm::DenseMap<const Decl*, Where> m_Known;
};

class CReporter {
public:
    CReporter(DiagnosticsEngine& diagnostics, CSourceFiles& files, CIncludeGraph& includes)
        : m_Diagnostics(diagnostics), m_Files(files), m_Includes(includes) {
        m_Error = diagnostics.getCustomDiagID(
            DiagnosticsEngine::Error,
            "'%0' is declared only in %1: %2 compiled alone would not find it; %3");
        m_MacroError = diagnostics.getCustomDiagID(
            DiagnosticsEngine::Error,
            "macro '%0' is defined only in %1: %2 compiled alone would not see it; %3");
        m_ThroughError = diagnostics.getCustomDiagID(
            DiagnosticsEngine::Error,
            "'%0' is found only through the %1 in %2: %3 compiled alone would not find it there; "
            "qualify the name, or keep the %1 inside a namespace or function of its own file");
        m_Note = diagnostics.getCustomDiagID(DiagnosticsEngine::Note, "%0 here");
    }

    void Name(SourceLocation at, const FileEntry* user, const FileEntry* owner, std::string name,
              SourceLocation declared) {
        Report(at, m_Error, user, owner, name, "name it for its file or share it through a header",
               declared, "declared");
    }

    void Macro(SourceLocation at, const FileEntry* user, const FileEntry* owner, StringRef name,
               SourceLocation defined) {
        Report(at, m_MacroError, user, owner, name,
               "define it in this file or a header, or #undef it after use", defined, "defined");
    }

    void Through(SourceLocation at, const FileEntry* user, const FileEntry* owner, std::string name,
                 StringRef way, SourceLocation introduced) {
        std::optional<std::string> where = Where(user, owner);
        if (!where) return;
        m_Diagnostics.Report(at, m_ThroughError) << name << way << *where << m_Files.NameOf(user);
        m_Diagnostics.Report(introduced, m_Note) << way;
    }

private:
    void Report(SourceLocation at, unsigned id, const FileEntry* user, const FileEntry* owner,
                StringRef name, StringRef advice, SourceLocation noted, StringRef note) {
        std::optional<std::string> where = Where(user, owner);
        if (!where) return;
        if (!m_Files.IsSource(owner)) advice = "include the header where it is used";
        m_Diagnostics.Report(at, id) << name << *where << m_Files.NameOf(user) << advice;
        m_Diagnostics.Report(noted, m_Note) << note;
    }

    // The file that holds what `user` does not see, and why it is not `user`'s.
    std::optional<std::string> Where(const FileEntry* user, const FileEntry* owner) {
        if (m_Files.IsSource(owner))
            return m_Files.NameOf(owner) + ", another file of this unity batch";
        const FileEntry* includer = m_Includes.IncluderOf(owner);
        if (!includer) return std::nullopt;
        return m_Files.NameOf(owner) + ", which " + m_Files.NameOf(user) +
               " does not include but " + m_Files.NameOf(includer) + " of this unity batch does";
    }

    DiagnosticsEngine& m_Diagnostics;
    CSourceFiles& m_Files;
    CIncludeGraph& m_Includes;
    unsigned m_Error = 0;
    unsigned m_MacroError = 0;
    unsigned m_ThroughError = 0;
    unsigned m_Note = 0;
};

// How an unqualified or namespace-qualified name reached a namespace member: through which
// using-directives, from the scopes that the lookup searched.
class CLookupPaths {
public:
    CLookupPaths(const SourceManager& sources, CDeclarationFiles& declarations)
        : m_Sources(sources), m_Declarations(declarations) {}

    // The namespaces whose lookup finds `decl` as their own member: its namespace and, through
    // inline and unnamed namespaces, the ones around it. Empty for what is no namespace member.
    static llvm::SmallPtrSet<const DeclContext*, 4> HomesOf(const NamedDecl* decl) {
        llvm::SmallPtrSet<const DeclContext*, 4> homes;
        const DeclContext* context = decl->getDeclContext()->getRedeclContext();
        if (!context->isFileContext()) return homes;
        homes.insert(context->getPrimaryContext());
        for (const auto* space = dyn_cast<NamespaceDecl>(context);
             space && (space->isInline() || space->isAnonymousNamespace());
             space = dyn_cast<NamespaceDecl>(context)) {
            context = space->getParent()->getRedeclContext();
            homes.insert(context->getPrimaryContext());
        }
        return homes;
    }

    // Kept for the outermost function around it, which every scope inside it searches: a
    // directive in a lambda or a block then counts for the whole function, which can only spare
    // a name, never refuse one.
    void AddLocal(const UsingDirectiveDecl* directive) {
        if (const DeclContext* function = OutermostFunction(directive->getDeclContext()))
            m_Local[function].push_back(directive);
    }
    // The same for a using-declaration, which a type's lookup cannot tell from the name it found.
    void AddLocal(const UsingDecl* declaration) {
        const DeclContext* function = OutermostFunction(declaration->getDeclContext());
        if (!function) return;
        for (const UsingShadowDecl* shadow : declaration->shadows())
            m_LocalShadows[function].insert(shadow->getTargetDecl()->getCanonicalDecl());
    }

    // Whether a using-declaration in one of the searched functions names `decl`.
    bool DeclaredLocally(llvm::ArrayRef<const DeclContext*> searched, const NamedDecl* decl) const {
        for (const DeclContext* context : searched)
            if (auto it = m_LocalShadows.find(context);
                it != m_LocalShadows.end() && it->second.contains(decl->getCanonicalDecl()))
                return true;
        return false;
    }

    struct Paths {
        bool seen = false;                          // a path that `user` sees
        const UsingDirectiveDecl* unseen = nullptr; // else the first directive it does not see
    };

    // The paths through using-directives, from the scopes that a lookup at `at` searched to one
    // of `homes`.
    Paths Trace(llvm::ArrayRef<const DeclContext*> searched,
                const llvm::SmallPtrSet<const DeclContext*, 4>& homes, const FileEntry* user,
                SourceLocation at) {
        struct Step {
            const DeclContext* nominated;
            const UsingDirectiveDecl* unseen;
        };
        llvm::SmallVector<Step, 16> pending;
        llvm::DenseSet<std::pair<const DeclContext*, unsigned>> visited;
        auto follow = [&](const DeclContext* context, const UsingDirectiveDecl* unseen) {
            for (const UsingDirectiveDecl* directive : DirectivesIn(context)) {
                if (!m_Sources.isBeforeInTranslationUnit(directive->getLocation(), at)) continue;
                const UsingDirectiveDecl* first = unseen;
                if (!first && m_Declarations.Unseen(directive, user)) first = directive;
                const DeclContext* nominated =
                    directive->getNominatedNamespace()->getPrimaryContext();
                if (visited.insert({nominated, first ? 1u : 0u}).second)
                    pending.push_back({nominated, first});
            }
        };
        for (const DeclContext* context : searched) follow(context, nullptr);
        Paths paths;
        while (!pending.empty()) {
            Step step = pending.pop_back_val();
            if (homes.contains(step.nominated)) {
                if (!step.unseen) return {true, nullptr};
                if (!paths.unseen) paths.unseen = step.unseen;
            }
            follow(step.nominated, step.unseen);
        }
        return paths;
    }

private:
    static const DeclContext* OutermostFunction(const DeclContext* context) {
        const DeclContext* function = nullptr;
        for (; context && !context->isFileContext(); context = context->getParent())
            if (context->isFunctionOrMethod()) function = context;
        return function ? function->getPrimaryContext() : nullptr;
    }

    llvm::SmallVector<const UsingDirectiveDecl*, 4> DirectivesIn(const DeclContext* context) {
        llvm::SmallVector<const UsingDirectiveDecl*, 4> directives;
        if (context->isFileContext()) {
            for (const UsingDirectiveDecl* each : context->using_directives())
                directives.push_back(each);
        } else if (auto it = m_Local.find(context); it != m_Local.end()) {
            directives = it->second;
        }
        return directives;
    }

    const SourceManager& m_Sources;
    CDeclarationFiles& m_Declarations;
    // A function's directives stay in its scopes, not in its lookup table.
    llvm::DenseMap<const DeclContext*, llvm::SmallVector<const UsingDirectiveDecl*, 4>> m_Local;
    llvm::DenseMap<const DeclContext*, llvm::SmallPtrSet<const Decl*, 4>> m_LocalShadows;
};

class CReferences : public RecursiveASTVisitor<CReferences> {
public:
    CReferences(CSourceFiles& files, CDeclarationFiles& declarations, CReporter& reporter,
                Sema& sema)
        : m_Files(files), m_Declarations(declarations), m_Reporter(reporter), m_Sema(sema),
          m_Paths(files.Manager(), declarations) {}

    bool shouldVisitTemplateInstantiations() const { return true; }

    // What a header declares is the header's: its references are left alone, which also keeps the
    // walk off the standard library and GoogleTest.
    bool TraverseDecl(Decl* decl) {
        if (!decl) return true;
        if (!isa<TranslationUnitDecl>(decl) && !m_Files.Of(decl->getLocation())) return true;
        m_Enclosing.push_back(decl);
        bool result = RecursiveASTVisitor::TraverseDecl(decl);
        m_Enclosing.pop_back();
        return result;
    }

    // Seen before the callee's reference, which the call holds.
    bool VisitCallExpr(CallExpr* call) {
        if (auto* callee = dyn_cast<DeclRefExpr>(call->getCallee()->IgnoreImpCasts()))
            m_Calls[callee] = call;
        return true;
    }
    bool VisitDeclRefExpr(DeclRefExpr* expr) {
        if (!Check(expr->getLocation(), expr->getDecl())) CheckLookup(expr);
        return true;
    }
    // Each part of a qualifier, outermost first: a namespace or alias is looked up like any
    // name; a type's lookup is its type's, which learns its qualifier here.
    bool TraverseNestedNameSpecifierLoc(NestedNameSpecifierLoc qualifier) {
        if (const NestedNameSpecifier* part = qualifier.getNestedNameSpecifier()) {
            SourceLocation at = qualifier.getLocalBeginLoc();
            switch (part->getKind()) {
            case NestedNameSpecifier::Namespace:
                CheckFound(at, part->getAsNamespace(), part->getPrefix());
                break;
            case NestedNameSpecifier::NamespaceAlias:
                CheckName(at, part->getAsNamespaceAlias(), part->getPrefix());
                break;
            case NestedNameSpecifier::TypeSpec:
            case NestedNameSpecifier::TypeSpecWithTemplate:
                if (part->getPrefix())
                    m_Qualifiers[qualifier.getTypeLoc().getOpaqueData()] = part->getPrefix();
                break;
            default:
                break;
            }
        }
        return RecursiveASTVisitor::TraverseNestedNameSpecifierLoc(qualifier);
    }
    // Seen before the type it qualifies.
    bool VisitElaboratedTypeLoc(ElaboratedTypeLoc type) {
        if (const NestedNameSpecifier* qualifier = type.getTypePtr()->getQualifier())
            m_Qualifiers[type.getNamedTypeLoc().getOpaqueData()] = qualifier;
        return true;
    }
    bool VisitTagTypeLoc(TagTypeLoc type) {
        CheckType(type, type.getNameLoc(), type.getDecl());
        return true;
    }
    // A type that a using-declaration names, where the lookup stopped.
    bool VisitUsingTypeLoc(UsingTypeLoc type) {
        CheckType(type, type.getNameLoc(), type.getTypePtr()->getFoundDecl()->getTargetDecl());
        return true;
    }
    bool VisitTypedefTypeLoc(TypedefTypeLoc type) {
        CheckType(type, type.getNameLoc(), type.getTypedefNameDecl());
        return true;
    }
    // The template named, then the specialization that the arguments choose.
    bool VisitTemplateSpecializationTypeLoc(TemplateSpecializationTypeLoc type) {
        const TemplateSpecializationType* specialization = type.getTypePtr();
        SourceLocation at = type.getTemplateNameLoc();
        if (!CheckType(type, at, specialization->getTemplateName().getAsTemplateDecl()) &&
            !specialization->isTypeAlias())
            Check(at, specialization->getAsCXXRecordDecl());
        return true;
    }
    // A class template's arguments deduced from its initializer.
    bool VisitDeducedTemplateSpecializationTypeLoc(DeducedTemplateSpecializationTypeLoc type) {
        CheckType(type, type.getTemplateNameLoc(),
                  type.getTypePtr()->getTemplateName().getAsTemplateDecl());
        return true;
    }
    bool VisitUsingDirectiveDecl(UsingDirectiveDecl* directive) {
        if (directive->isImplicit()) return true;
        SourceLocation at = directive->getIdentLocation();
        const NamedDecl* written = directive->getNominatedNamespaceAsWritten();
        if (!CheckName(at, written, directive->getQualifier()) &&
            written != directive->getNominatedNamespace())
            Check(at, directive->getNominatedNamespace());
        if (directive->getDeclContext()->isFunctionOrMethod()) m_Paths.AddLocal(directive);
        return true;
    }
    bool VisitUsingDecl(UsingDecl* declaration) {
        for (const UsingShadowDecl* shadow : declaration->shadows())
            Check(declaration->getLocation(), shadow->getTargetDecl());
        if (declaration->getDeclContext()->isFunctionOrMethod()) m_Paths.AddLocal(declaration);
        return true;
    }
    bool VisitNamespaceAliasDecl(NamespaceAliasDecl* alias) {
        CheckName(alias->getTargetNameLoc(), alias->getAliasedNamespace(), alias->getQualifier());
        return true;
    }

private:
    // Whether the reference was refused because `user` sees no declaration of what it finds.
    bool Check(SourceLocation at, const NamedDecl* decl) {
        if (!decl || at.isInvalid()) return false;
        const FileEntry* user = m_Files.Of(at);
        if (!user) return false;
        const FileEntry* owner = m_Declarations.Unseen(decl, user);
        if (!owner) return false;
        // A template's body is walked once more for each of its instantiations.
        if (m_Reported.insert({at.getRawEncoding(), decl}).second)
            m_Reporter.Name(at, user, owner, NameOf(decl), decl->getLocation());
        return true;
    }

    // Whether the reference was refused: where `decl` is declared, then how the lookup of a name
    // with `qualifier` (null for none) reached it.
    bool CheckName(SourceLocation at, const NamedDecl* decl, const NestedNameSpecifier* qualifier) {
        if (Check(at, decl)) return true;
        CheckFound(at, decl, qualifier);
        return false;
    }

    // A type's name, with the qualifier that an enclosing type or qualifier left for it.
    bool CheckType(TypeLoc type, SourceLocation at, const NamedDecl* decl) {
        const NestedNameSpecifier* qualifier = nullptr;
        if (auto it = m_Qualifiers.find(type.getOpaqueData()); it != m_Qualifiers.end()) {
            qualifier = it->second;
            m_Qualifiers.erase(it);
        }
        return CheckName(at, decl, qualifier);
    }

    // With a specialization's arguments, which tell it from its template.
    static std::string NameOf(const NamedDecl* decl) {
        std::string name;
        llvm::raw_string_ostream stream(name);
        decl->getNameForDiagnostic(stream, decl->getASTContext().getPrintingPolicy(), true);
        return stream.str();
    }

    // A namespace member that the name reaches only by a way that another file opens: that
    // file's using-declaration, or its using-directive, where the member's own namespace is not
    // searched, argument-dependent lookup would not find it and no way of the user's reaches it.
    void CheckLookup(const DeclRefExpr* expr) {
        SourceLocation at = expr->getLocation();
        const FileEntry* user = m_Files.Of(at);
        if (!user) return;
        const NamedDecl* decl = expr->getDecl();
        const BaseUsingDecl* declaration = nullptr;
        if (const auto* shadow = dyn_cast<UsingShadowDecl>(expr->getFoundDecl())) {
            declaration = shadow->getIntroducer();
            if (!m_Declarations.Unseen(declaration, user)) return;
        }
        CLookupPaths::Paths paths;
        llvm::SmallPtrSet<const DeclContext*, 4> homes = CLookupPaths::HomesOf(decl);
        llvm::SmallVector<const DeclContext*, 8> searched;
        if (!homes.empty() && Searched(expr->getQualifier(), searched)) {
            if (Reaches(searched, homes) || FoundByArguments(expr, homes) ||
                UsingDeclarations(searched, decl, user).seen)
                return;
            paths = m_Paths.Trace(searched, homes, user, ExpansionOf(at));
        }
        if (paths.seen) return;
        if (declaration)
            Through(at, user, declaration, decl, "using-declaration");
        else if (paths.unseen)
            Through(at, user, paths.unseen, decl, "using-directive");
    }

    // The same for a type, a template, a namespace or an alias, whose reference does not keep
    // the using-declaration that found it: it is refused when no way that `user` sees reaches it
    // and another file's using-directive or using-declaration does.
    void CheckFound(SourceLocation at, const NamedDecl* decl,
                    const NestedNameSpecifier* qualifier) {
        if (!decl || at.isInvalid()) return;
        const FileEntry* user = m_Files.Of(at);
        if (!user) return;
        llvm::SmallPtrSet<const DeclContext*, 4> homes = CLookupPaths::HomesOf(decl);
        llvm::SmallVector<const DeclContext*, 8> searched;
        if (homes.empty() || !Searched(qualifier, searched)) return;
        if (Reaches(searched, homes) || InjectedName(searched, decl)) return;
        Declarations declarations = UsingDeclarations(searched, decl, user);
        if (declarations.seen) return;
        CLookupPaths::Paths paths = m_Paths.Trace(searched, homes, user, ExpansionOf(at));
        if (paths.seen) return;
        if (paths.unseen)
            Through(at, user, paths.unseen, decl, "using-directive");
        else if (declarations.unseen)
            Through(at, user, declarations.unseen, decl, "using-declaration");
    }

    static bool Reaches(llvm::ArrayRef<const DeclContext*> searched,
                        const llvm::SmallPtrSet<const DeclContext*, 4>& homes) {
        for (const DeclContext* context : searched)
            if (homes.contains(context)) return true;
        return false;
    }

    SourceLocation ExpansionOf(SourceLocation at) const {
        return m_Files.Manager().getExpansionLoc(at);
    }

    struct Declarations {
        bool seen = false;                     // one that `user` sees
        const BaseUsingDecl* unseen = nullptr; // else one that it does not
    };

    // The using-declarations, in the scopes the lookup searched, that name `decl`: the lookup
    // keeps one of the equal shadows, not always the user's.
    Declarations UsingDeclarations(llvm::ArrayRef<const DeclContext*> searched,
                                   const NamedDecl* decl, const FileEntry* user) {
        if (m_Paths.DeclaredLocally(searched, decl)) return {true, nullptr};
        Declarations declarations;
        for (const DeclContext* context : searched) {
            if (!context->isFileContext()) continue;
            for (const NamedDecl* each : context->lookup(decl->getDeclName())) {
                const auto* shadow = dyn_cast<UsingShadowDecl>(each);
                if (!shadow ||
                    shadow->getTargetDecl()->getCanonicalDecl() != decl->getCanonicalDecl())
                    continue;
                if (!m_Declarations.Unseen(shadow->getIntroducer(), user)) return {true, nullptr};
                if (!declarations.unseen) declarations.unseen = shadow->getIntroducer();
            }
        }
        return declarations;
    }

    // Whether `decl` is a class that a searched class finds by the name that every class has for
    // itself, which its derived classes inherit: the class itself or one of its bases.
    static bool InjectedName(llvm::ArrayRef<const DeclContext*> searched, const NamedDecl* decl) {
        const auto* tag = dyn_cast<TagDecl>(decl);
        const auto* pattern = dyn_cast<ClassTemplateDecl>(decl);
        if (!tag && !pattern) return false;
        auto names = [&](const CXXRecordDecl* record) {
            if (tag) return record->getCanonicalDecl() == tag->getCanonicalDecl();
            const ClassTemplateDecl* made = record->getDescribedClassTemplate();
            if (const auto* specialization = dyn_cast<ClassTemplateSpecializationDecl>(record))
                made = specialization->getSpecializedTemplate();
            return made && made->getCanonicalDecl() == pattern->getCanonicalDecl();
        };
        for (const DeclContext* context : searched) {
            const auto* record = dyn_cast<CXXRecordDecl>(context);
            if (!record) continue;
            llvm::SmallVector<const CXXRecordDecl*, 8> pending{record};
            llvm::SmallPtrSet<const CXXRecordDecl*, 8> visited{record};
            while (!pending.empty()) {
                const CXXRecordDecl* each = pending.pop_back_val();
                if (names(each)) return true;
                if (!(each = each->getDefinition())) continue;
                for (const CXXBaseSpecifier& base : each->bases())
                    if (const CXXRecordDecl* parent = base.getType()->getAsCXXRecordDecl();
                        parent && visited.insert(parent).second)
                        pending.push_back(parent);
            }
        }
        return false;
    }

    void Through(SourceLocation at, const FileEntry* user, const Decl* way, const NamedDecl* decl,
                 StringRef kind) {
        const FileEntry* owner = m_Declarations.Unseen(way, user);
        if (owner && m_Reported.insert({at.getRawEncoding(), decl}).second)
            m_Reporter.Through(at, user, owner, NameOf(decl), kind, way->getLocation());
    }

    // The scopes whose own members and using-directives the lookup of a name with `qualifier`
    // (null for none) searched: the named namespace of a qualified name, every scope around an
    // unqualified one. False for a name qualified by a class, which is a member's.
    bool Searched(const NestedNameSpecifier* qualifier,
                  llvm::SmallVectorImpl<const DeclContext*>& searched) {
        if (qualifier) {
            const DeclContext* named = nullptr;
            switch (qualifier->getKind()) {
            case NestedNameSpecifier::Namespace:
                named = qualifier->getAsNamespace();
                break;
            case NestedNameSpecifier::NamespaceAlias:
                named = qualifier->getAsNamespaceAlias()->getNamespace();
                break;
            case NestedNameSpecifier::Global:
                named = m_Sema.getASTContext().getTranslationUnitDecl();
                break;
            default:
                return false;
            }
            searched.push_back(named->getPrimaryContext());
            return true;
        }
        if (m_Enclosing.empty()) return false;
        // The same for every name in one declaration.
        const Decl* innermost = m_Enclosing.back();
        if (innermost != m_Around.first) {
            m_Around = {innermost, {}};
            llvm::SmallVectorImpl<const DeclContext*>& around = m_Around.second;
            llvm::SmallVector<const DeclContext*, 8> pending;
            if (const auto* context = dyn_cast<DeclContext>(innermost)) pending.push_back(context);
            pending.push_back(innermost->getDeclContext());
            pending.push_back(innermost->getLexicalDeclContext());
            // Semantic parents for out-of-line members, lexical ones for friends defined in a
            // class.
            while (!pending.empty()) {
                const DeclContext* context = pending.pop_back_val();
                if (!context) continue;
                context = context->getPrimaryContext();
                if (llvm::find(around, context) != around.end()) continue;
                around.push_back(context);
                pending.push_back(context->getParent());
                pending.push_back(context->getLexicalParent());
            }
        }
        searched.append(m_Around.second.begin(), m_Around.second.end());
        return true;
    }

    // Whether the name is a call's that argument-dependent lookup found, or would have found in
    // the member's namespace.
    bool FoundByArguments(const DeclRefExpr* expr,
                          const llvm::SmallPtrSet<const DeclContext*, 4>& homes) {
        auto it = m_Calls.find(expr);
        if (it == m_Calls.end()) return false;
        const CallExpr* call = it->second;
        if (call->usesADL()) return true;
        if (expr->hasQualifier() || call->getNumArgs() == 0) return false;
        Sema::AssociatedNamespaceSet namespaces;
        Sema::AssociatedClassSet classes;
        m_Sema.FindAssociatedClassesAndNamespaces(
            call->getBeginLoc(),
            llvm::makeArrayRef(const_cast<Expr**>(call->getArgs()), call->getNumArgs()), namespaces,
            classes);
        for (const DeclContext* space : namespaces)
            if (homes.contains(space->getPrimaryContext())) return true;
        return false;
    }

    CSourceFiles& m_Files;
    CDeclarationFiles& m_Declarations;
    CReporter& m_Reporter;
    Sema& m_Sema;
    CLookupPaths m_Paths;
    std::vector<const Decl*> m_Enclosing;
    llvm::DenseMap<const DeclRefExpr*, const CallExpr*> m_Calls;
    // The qualifier of a type's name, by the type's location data, until the type is visited.
    llvm::DenseMap<const void*, const NestedNameSpecifier*> m_Qualifiers;
    std::pair<const Decl*, llvm::SmallVector<const DeclContext*, 8>> m_Around;
    llvm::DenseSet<std::pair<unsigned, const NamedDecl*>> m_Reported;
};

// Macro uses and #include directives, kept for the end of the unit, when every file's includes
// are known.
class CPreprocessing : public PPCallbacks {
public:
    struct Use {
        SourceLocation at;
        const FileEntry* user;
        std::string name;
        SourceLocation defined;
    };

    CPreprocessing(CSourceFiles& files, CIncludeGraph& includes, std::vector<Use>& uses)
        : m_Files(files), m_Includes(includes), m_Uses(uses) {}

    void InclusionDirective(SourceLocation at, const Token&, StringRef, bool, CharSourceRange,
                            const FileEntry* file, StringRef, StringRef, const Module*,
                            SrcMgr::CharacteristicKind) override {
        m_Includes.Add(at, file);
    }
    void MacroExpands(const Token& name, const MacroDefinition& definition, SourceRange range,
                      const MacroArgs*) override {
        Record(range.getBegin(), name, definition);
    }
    void Defined(const Token& name, const MacroDefinition& definition, SourceRange range) override {
        Record(range.getBegin(), name, definition);
    }
    void Ifdef(SourceLocation at, const Token& name, const MacroDefinition& definition) override {
        Record(at, name, definition);
    }
    void Ifndef(SourceLocation at, const Token& name, const MacroDefinition& definition) override {
        Record(at, name, definition);
    }
    void Elifdef(SourceLocation at, const Token& name, const MacroDefinition& definition) override {
        Record(at, name, definition);
    }
    void Elifndef(SourceLocation at, const Token& name,
                  const MacroDefinition& definition) override {
        Record(at, name, definition);
    }

private:
    void Record(SourceLocation at, const Token& name, const MacroDefinition& definition) {
        const MacroInfo* macro = definition.getMacroInfo();
        if (!macro) return;
        const FileEntry* user = m_Files.Of(at);
        if (!user) return;
        m_Uses.push_back({m_Files.Manager().getExpansionLoc(at), user,
                          name.getIdentifierInfo()->getName().str(), macro->getDefinitionLoc()});
    }

    CSourceFiles& m_Files;
    CIncludeGraph& m_Includes;
    std::vector<Use>& m_Uses;
};

class CUnityGuard : public ASTConsumer {
public:
    explicit CUnityGuard(CompilerInstance& compiler)
        : m_Compiler(compiler),
          m_Files(std::make_unique<CSourceFiles>(compiler.getSourceManager())),
          m_Includes(std::make_unique<CIncludeGraph>(*m_Files)),
          m_Declarations(std::make_unique<CDeclarationFiles>(*m_Files, *m_Includes)),
          m_Reporter(std::make_unique<CReporter>(compiler.getDiagnostics(), *m_Files, *m_Includes)),
          m_MacroUses(std::make_unique<std::vector<CPreprocessing::Use>>()) {
        compiler.getPreprocessor().addPPCallbacks(
            std::make_unique<CPreprocessing>(*m_Files, *m_Includes, *m_MacroUses));
    }

    // Only what this unit parses: the declarations of a precompiled header are the headers'.
    bool HandleTopLevelDecl(DeclGroupRef group) override {
        for (Decl* decl : group)
            if (m_Files->Of(decl->getLocation())) m_Parsed.push_back(decl);
        return true;
    }

    // Walked at the end, once the templates of the sources have been instantiated and every
    // file's includes are known.
    void HandleTranslationUnit(ASTContext&) override {
        for (const CPreprocessing::Use& use : *m_MacroUses) {
            const FileEntry* owner = m_Files->HomeOf(use.defined);
            if (owner && owner != use.user && !m_Includes->Sees(use.user, owner))
                m_Reporter->Macro(use.at, use.user, owner, use.name, use.defined);
        }
        if (!m_Compiler.hasSema()) return;
        CReferences references(*m_Files, *m_Declarations, *m_Reporter, m_Compiler.getSema());
        for (Decl* decl : m_Parsed) references.TraverseDecl(decl);
    }

private:
    CompilerInstance& m_Compiler;
    std::unique_ptr<CSourceFiles> m_Files;
    std::unique_ptr<CIncludeGraph> m_Includes;
    std::unique_ptr<CDeclarationFiles> m_Declarations;
    std::unique_ptr<CReporter> m_Reporter;
    // Shared with the preprocessor's callbacks, which the preprocessor owns.
    std::unique_ptr<std::vector<CPreprocessing::Use>> m_MacroUses;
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
    unity_guard("unity-guard", "refuses a name that a unity batch finds only through another file");
