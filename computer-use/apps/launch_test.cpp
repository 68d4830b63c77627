#include "apps/launch.h"

#include <gtest/gtest.h>

#include "platform/scripted/desktop.h"

namespace dorv {
namespace {

using platform::scripted::ScriptedDesktop;

TEST(ApplicationURL, RunningAppAloneThenBundleIdentifierThenDirectoriesInOrder) {
  ScriptedDesktop desktop;
  auto& ws = desktop.workspace;
  ws.directories = {"/opt/apps", "/usr/share/applications/"};
  ws.extension = ".desktop";
  desktop.system.directories = {"/opt/apps/Editor.desktop", "/usr/share/applications/Editor.desktop",
                                "/usr/share/applications/Viewer.desktop", "/opt/apps/Runner.desktop"};
  ws.installedBundles["org.example.Editor"] = "/usr/share/applications/org.example.Editor.desktop";
  EXPECT_EQ(applicationURL("Editor"), "/opt/apps/Editor.desktop");
  EXPECT_EQ(applicationURL("Viewer"), "/usr/share/applications/Viewer.desktop");
  EXPECT_EQ(applicationURL("org.example.Editor"), "/usr/share/applications/org.example.Editor.desktop");
  EXPECT_EQ(applicationURL("viewer"), std::nullopt);
  // A running application without a bundle hides the installed one.
  ws.add(31, "Runner");
  EXPECT_EQ(applicationURL("Runner"), std::nullopt);
  // A name never becomes a path, even to a bundle that exists there.
  desktop.system.directories.insert("/opt/x.desktop");
  EXPECT_EQ(applicationURL("../x"), std::nullopt);
  EXPECT_EQ(applicationURL("../../../opt/x"), std::nullopt);
}

TEST(ApplicationURL, AfterTheFileNamesTheNameMenusShowIgnoringCaseFirstBundleInOrder) {
  ScriptedDesktop desktop;
  auto& ws = desktop.workspace;
  ws.directories = {"/usr/share/applications"};
  ws.extension = ".desktop";
  desktop.system.directories = {"/usr/share/applications/Text Editor.desktop"};
  ws.installed = {{"/usr/share/applications/org.example.Calc.desktop", {"Rechner", "Calculator"}},
                  {"/usr/share/applications/org.example.Editor.desktop", {"Text Editor"}},
                  {"/usr/share/applications/org.other.Calc.desktop", {"Calculator"}},
                  {"/usr/share/applications/org.example.Cafe.desktop", {"Cafe\u0301"}}};
  EXPECT_EQ(applicationURL("calculator"), "/usr/share/applications/org.example.Calc.desktop");
  EXPECT_EQ(applicationURL("RECHNER"), "/usr/share/applications/org.example.Calc.desktop");
  EXPECT_EQ(applicationURL("CAFÉ"), "/usr/share/applications/org.example.Cafe.desktop");
  // A file of that name comes first.
  EXPECT_EQ(applicationURL("Text Editor"), "/usr/share/applications/Text Editor.desktop");
  EXPECT_EQ(applicationURL("Calc"), std::nullopt);
}

TEST(WebURL, HTTPForBareHostsAndPortsSchemesKeptInvalidRefused) {
  ScriptedDesktop desktop;
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"example.com/a?b#c", "http://example.com/a?b#c"},
      {"example.com:8080", "http://example.com:8080"},
      {"localhost:3000", "http://localhost:3000"},
      {"[::1]:8000", "http://[::1]:8000"},
      {"münchen.de", "http://münchen.de"},
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"https:", "https:"},
      {"x:1abc", std::nullopt},
      {"example.com:99999", std::nullopt},
      {"hello world", std::nullopt},
      {"https://a b", std::nullopt},
      {"100%", std::nullopt},
      // No host to go to.
      {"", std::nullopt},
      {"?q=1", std::nullopt},
      {"//example.com", std::nullopt},
      // Schemes: a letter, then letters, digits, "+", "-" or "."; written case kept; what
      // follows a scheme is a port only when it begins with a number of any script.
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"git+ssh://example.com/repo", "git+ssh://example.com/repo"},
      {"file:///etc/hosts", "file:///etc/hosts"},
      {"tel:+15551234", "tel:+15551234"},
      {"x:\u0663", std::nullopt},
      // Ports: digits up to 65535, or none after the colon.
      {"http://example.com:65535/", "http://example.com:65535/"},
      {"http://example.com:/", "http://example.com:/"},
      {"127.0.0.1:+80", std::nullopt},
      // %-escapes: two hex digits each, standing for UTF-8 text without NUL, in every part.
      {"https://example.com/a%20b?q=%E2%82%AC#%C3%A9", "https://example.com/a%20b?q=%E2%82%AC#%C3%A9"},
      {"example.com/%zz", std::nullopt},
      {"example.com/%FF", std::nullopt},
      {"example.com/?q=%00", std::nullopt},
      {"https://us%65r@ex%61mple.com", "https://us%65r@ex%61mple.com"},
      {"user%@example.com", std::nullopt},
      // An escaped IP address is no name.
      {"%31%32%37.0.0.1", std::nullopt},
      // IPv6 addresses in brackets, a zone escaped as %25.
      {"http://[fe80::1%25eth0]:80/", "http://[fe80::1%25eth0]:80/"},
      {"http://[::ffff:192.0.2.1]/", "http://[::ffff:192.0.2.1]/"},
      {"[::1", std::nullopt},
      {"[example.com]", std::nullopt},
      {"[1:2:3:4:5:6:7:8:9]", std::nullopt},
      {"[fe80::1%eth0]", std::nullopt},
      // A URL that does not parse is tried once more as a host.
      {"https://[::1", "http://https://[::1"},
      // Spaces and controls are no part of a URL, written or, in a name, normalised.
      {"https://example.com/a b", std::nullopt},
      {"example.com/\t", std::nullopt},
      {"hello\u00A0world", std::nullopt},
      {"a%20b\u00FC.com", std::nullopt},
      // Other scripts: text as written (not a byte that is no UTF-8), names as IDNA reads them.
      {"例え.jp/パス", "http://例え.jp/パス"},
      {"ｅｘａｍｐｌｅ．ｃｏｍ", "http://ｅｘａｍｐｌｅ．ｃｏｍ"},
      {"exam\u00ADple.com", "http://exam\u00ADple.com"},
      {"http://xn--mnchen-3ya.de", "http://xn--mnchen-3ya.de"},
      {"xn--münchen.de", std::nullopt},
      {"\uE000.com", std::nullopt},
      {"\u00AD", std::nullopt},
      {"example.com/\xC3", std::nullopt}};
  for (const auto& [s, url] : cases) EXPECT_EQ(webURL(s), url) << s;
}

TEST(TargetURL, PathsBecomeFileURLsExistingOrNotOthersGoToTheWeb) {
  ScriptedDesktop desktop;
  desktop.system.files["/home/user/work/example.com"] = "";
  desktop.system.otherHomes["ann"] = "/srv/ann";
  EXPECT_EQ(targetURL("~/Report 1.pdf"), "file:///home/user/Report%201.pdf");
  EXPECT_EQ(targetURL("~ann/notes.txt"), "file:///srv/ann/notes.txt");
  EXPECT_EQ(targetURL("~ann"), "file:///srv/ann");
  // No such user: the name stays, relative to the current directory, as the shell leaves it.
  EXPECT_EQ(targetURL("~nobody-here/a"), "file:///home/user/work/~nobody-here/a");
  EXPECT_EQ(targetURL("/nowhere"), "file:///nowhere");
  EXPECT_EQ(targetURL("../draft.md"), "file:///home/user/draft.md");
  EXPECT_EQ(targetURL("example.com"), "file:///home/user/work/example.com");
  EXPECT_EQ(targetURL("example.org"), "http://example.org");
  EXPECT_EQ(targetURL(""), std::nullopt);
  // Paths are read as written, without following links; a leading "//" is POSIX's own.
  EXPECT_EQ(targetURL("./a/./b/../c"), "file:///home/user/work/a/c");
  EXPECT_EQ(targetURL("/tmp//x/"), "file:///tmp/x");
  EXPECT_EQ(targetURL("/../.."), "file:///");
  EXPECT_EQ(targetURL("//srv/share"), "file:////srv/share");
  EXPECT_EQ(targetURL("///srv/share"), "file:///srv/share");
  // Bytes a path may not hold as they are become %-escapes; other scripts too.
  EXPECT_EQ(targetURL("/tmp/100% #1?.txt"), "file:///tmp/100%25%20%231%3F.txt");
  EXPECT_EQ(targetURL("/tmp/a&b=c;d,e@f:g+h$i!j'(k)*~_"), "file:///tmp/a&b=c%3Bd,e@f:g+h$i!j'(k)*~_");
  EXPECT_EQ(targetURL("/tmp/\"é\"[1]<2>{3}|^`\\\xFF"), "file:///tmp/%22%C3%A9%22%5B1%5D%3C2%3E%7B3%7D%7C%5E%60%5C%FF");
}

}  // namespace
}  // namespace dorv
