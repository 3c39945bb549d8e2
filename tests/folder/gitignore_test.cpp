#include <gtest/gtest.h>

#include "folder/gitignore.hpp"

namespace brindlecote {
namespace {

struct CasoWild {
    const char *padrao;
    const char *texto;
    bool caminho; // "/"-aware matching, as for patterns with a slash
    bool casa;
};

TEST(Wildmatch, RegrasDoGit) {
    const CasoWild casos[] = {
        {"foo", "foo", true, true},
        {"foo", "bar", true, false},
        {"", "", true, true},
        {"???", "foo", true, true},
        {"??", "foo", true, false},
        {"*", "foo", true, true},
        {"*", "", true, true},
        {"f*", "foo", true, true},
        {"*f", "foo", true, false},
        {"*foo*", "foo", true, true},
        {"*ob*a*r*", "foobar", true, true},
        {"\\*", "*", true, true},
        {"\\*", "a", true, false},
        {"\\?", "?", true, true},
        {"\\[ab]", "[ab]", true, true},
        {"[ab]", "a", true, true},
        {"[ab]", "c", true, false},
        {"[!ab]", "c", true, true},
        {"[^ab]", "a", true, false},
        {"[a-c]", "b", true, true},
        {"[a-c]", "d", true, false},
        {"[]]", "]", true, true},
        {"[!]]", "a", true, true},
        {"[!]]", "]", true, false},
        {"[a-]", "-", true, true},
        {"[\\]]", "]", true, true},
        {"[[:alpha:]]", "q", true, true},
        {"[[:digit:]]", "q", true, false},
        {"[[:digit:][:upper:]]", "Q", true, true},
        {"[[:space:]]", " ", true, true},
        {"[[:nope:]]", "a", true, false},
        {"[[:alpha:]", "a", true, false},
        {"[a", "a", true, false},
        {"[", "[", true, false},
        {"a?b", "a/b", true, false},
        {"a?b", "a/b", false, true},
        {"a*b", "a/b", true, false},
        {"a*b", "a/b", false, true},
        {"a[/]b", "a/b", true, false},
        {"foo/*", "foo/bar", true, true},
        {"foo/*", "foo/bar/baz", true, false},
        {"*/bar", "foo/bar", true, true},
        {"*/bar", "a/foo/bar", true, false},
        {"**/foo", "foo", true, true},
        {"**/foo", "a/b/foo", true, true},
        {"**/foo", "a/b/foox", true, false},
        {"foo/**", "foo/a/b", true, true},
        {"foo/**", "foo", true, false},
        {"a/**/b", "a/b", true, true},
        {"a/**/b", "a/x/y/b", true, true},
        {"a/**/b", "a/xb", true, false},
        {"a**b", "a/b", true, false},
        {"a**b", "axxb", true, true},
        {"**", "a/b/c", true, true},
        {"x/**/**/y", "x/y", true, true},
        {"*.txt", "a.txt", true, true},
        {"*.txt", "d/a.txt", true, false},
        {"-*-*-*-*-*-*-12-*-*-*-m-*-*-*", "-adobe-courier-bold-o-normal--12-120-75-75-m-70-iso8859-1",
         true, true},
        {"-*-*-*-*-*-*-12-*-*-*-m-*-*-*", "-adobe-courier-bold-o-normal--12-120-75-75-X-70-iso8859-1",
         true, false},
        {"XXX/*/*/*/*/*/*/12/*/*/*/m/*/*/*", "XXX/adobe/courier/bold/o/normal//12/120/75/75/m/70/iso8859/1",
         true, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.padrao) + " ~ " + c.texto);
        EXPECT_EQ(wildmatch(c.padrao, c.texto, c.caminho), c.casa);
    }
}

struct CasoLista {
    const char *arquivo;
    const char *caminho;
    bool pasta;
    Veredito veredito;
};

TEST(ListaIgnorar, LinhasEPrecedencia) {
    const CasoLista casos[] = {
        {"*.log\n", "a.log", false, Veredito::ignorado},
        {"*.log\n", "d/a.log", false, Veredito::ignorado},
        {"*.log\n!keep.log\n", "keep.log", false, Veredito::incluido},
        {"!keep.log\n*.log\n", "keep.log", false, Veredito::ignorado},
        {"build/\n", "build", false, Veredito::nenhum},
        {"build/\n", "build", true, Veredito::ignorado},
        {"build/\n", "src/build", true, Veredito::ignorado},
        {"/build\n", "src/build", true, Veredito::nenhum},
        {"/build\n", "build", false, Veredito::ignorado},
        {"src/build\n", "x/src/build", true, Veredito::nenhum},
        {"# comentario\n", "# comentario", false, Veredito::nenhum},
        {"\\#hash\n", "#hash", false, Veredito::ignorado},
        {"\\!bang\n", "!bang", false, Veredito::ignorado},
        {"trailing   \n", "trailing", false, Veredito::ignorado},
        {"trailing\\ \n", "trailing ", false, Veredito::ignorado},
        {"trailing\\ \n", "trailing", false, Veredito::nenhum},
        {"crlf\r\n", "crlf", false, Veredito::ignorado},
        {"\xEF\xBB\xBF" "bom\n", "bom", false, Veredito::ignorado},
        {"sem-fim", "sem-fim", false, Veredito::ignorado},
        {"\n\n   \n", "x", false, Veredito::nenhum},
        {"Case\n", "case", false, Veredito::nenhum},
        {"doc/**/*.md\n", "doc/a/b/x.md", false, Veredito::ignorado},
        {"doc/**/*.md\n", "doc/x.md", false, Veredito::ignorado},
        {"*.[oa]\n", "lib.a", false, Veredito::ignorado},
        {"*.[oa]\n", "lib.so", false, Veredito::nenhum},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.arquivo) + " / " + c.caminho);
        EXPECT_EQ(ListaIgnorar::ler(c.arquivo).veredito(c.caminho, c.pasta), c.veredito);
    }
}

} // namespace
} // namespace brindlecote
