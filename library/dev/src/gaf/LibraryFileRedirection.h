#pragma once

#include <string>

namespace GAF {

// The libraries that open files by themselves get them through the multi
// file system, so that data packed in a virtual file system reaches them:
// the XML parser through a file manager over the multi file system, gettext
// through catalogues copied out of it (gettext reads only real files). Lua's
// loaders read through the file systems on their own. Installed once, never
// removed; a later call applies it again to libraries started since.
void InstallLibraryFileRedirection();
bool IsLibraryFileRedirectionInstalled();

// The XML parser's file manager is replaced when the parser has started; the
// XML component calls this after starting it.
void RedirectXmlParserFiles();
bool IsXmlParserRedirected();

// Binds a gettext text domain to `directory` (relative to the current
// directory), converting its texts to UTF-8. With the redirection installed
// the catalogues of `language` (and of its language part, "pt" for "pt_BR")
// are copied from the multi file system into `catalogueRoot`, which the
// domain is bound to instead. False when the domain or the language cannot
// name a file.
bool BindTextDomain(const std::string& domain, const std::string& directory, const std::string& language,
                    const std::string& catalogueRoot);

// A text that stays one path element of a catalogue: no separator, not "."
// or "..".
bool IsCatalogueName(const std::string& text);

} // namespace GAF
