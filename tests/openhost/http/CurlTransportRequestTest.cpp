// What may be sent, what is sent, and where redirects lead.
#include "tests/openhost/http/HttpFixture.h"

#include <gmock/gmock.h>

using namespace openhost;
using namespace openhost::testing;
using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {
class CurlTransportRequest : public HttpFixture {
protected:
    static bool IsAccepted(const std::string& url, const std::string& method = "GET")
    {
        Fetch fetch(url, method);
        const bool sent = fetch.Send();
        if (sent) {
            fetch.Request().Cancel();
            Complete(fetch);
        }
        ExpectOverOrUnsent(fetch, sent);
        return sent;
    }
    static void ExpectOverOrUnsent(Fetch& fetch, bool sent)
    {
        Loop().RunUntilIdle(60s);
        EXPECT_EQ(sent ? "c" : "", fetch->calls);
        EXPECT_EQ(0, fetch->handlers);
    }
};

// Redirects every path but "/end" to what the map says.
RawServer::Script Redirecting(std::map<std::string, std::string> targets, std::string status = "302 Found")
{
    return RawServer::Answering([targets = std::move(targets), status = std::move(status)](const std::string& request) {
        const auto target = targets.find(PathOf(request));
        if (target == targets.end())
            return Reply("end of " + PathOf(request));
        return Reply("moved", "X-Moved: 1\r\nLocation: " + target->second + "\r\n", status);
    });
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Where requests may go

TEST_F(CurlTransportRequest, PlainHttpGoesToLoopbackOnly)
{
    for (const std::string url : {"http://127.0.0.1:9/", "http://127.1.2.3:9/", "http://[::1]:9/",
                                  "http://localhost:9/", "http://LocalHost:9", "HTTP://127.0.0.1:9/"})
        EXPECT_TRUE(IsAccepted(url)) << url;
    for (const std::string url :
         {"http://192.0.2.1/", "http://10.0.0.1/", "http://0.0.0.0/", "http://128.0.0.1/", "http://[2001:db8::1]/",
          "http://[::]/", "http://[::ffff:127.0.0.1]/", "http://catalogue.example/", "http://localhost.example/",
          "http://127.0.0.1.example/", "http://notlocalhost/", "http://localhost./"})
        EXPECT_FALSE(IsAccepted(url)) << url;
}

TEST_F(CurlTransportRequest, PlainHttpGoesToAHostThatIsAllowedByName)
{
    Use({.allowedHttpHosts = {"catalogue.example"}});
    EXPECT_TRUE(IsAccepted("http://Catalogue.example:9/"));
    EXPECT_FALSE(IsAccepted("http://other.example:9/"));
    EXPECT_FALSE(IsAccepted("http://catalogue.example.other.example:9/"));
}

TEST_F(CurlTransportRequest, HttpsGoesAnywhere)
{
    EXPECT_TRUE(IsAccepted("https://192.0.2.1/"));
    EXPECT_TRUE(IsAccepted("https://catalogue.invalid/"));
}

TEST_F(CurlTransportRequest, OtherSchemesAreRefused)
{
    for (const std::string url :
         {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "data:text/plain,abc", "ws://127.0.0.1/",
          "javascript:alert(1)", "unheard-of://127.0.0.1/"})
        EXPECT_FALSE(IsAccepted(url)) << url;
}

TEST_F(CurlTransportRequest, MalformedAddressesAreRefused)
{
    for (const std::string url : {"",
                                  "/",
                                  "127.0.0.1:9/",
                                  "localhost",
                                  "http://",
                                  "http:///",
                                  "http://:9/",
                                  "http://127.0.0.1:99999/",
                                  "http://127.0.0.1:abc/",
                                  "http://user@127.0.0.1:9/",
                                  "http://user:word@127.0.0.1:9/",
                                  "http://:@127.0.0.1:9/",
                                  "http://127.0.0.1:9/a b",
                                  " http://127.0.0.1:9/",
                                  "http://127.0.0.1:9/ ",
                                  "http://127.0.0.1:9/\t",
                                  "http://127.0.0.1:9/\r\nX-Injected: 1",
                                  "http://127.0.0.1:9/\x7F",
                                  "http://127.0.0.1\\@192.0.2.1/",
                                  "http://[::1/",
                                  "http://[]/",
                                  "http://127.0.0.1:9/\x01"})
        EXPECT_FALSE(IsAccepted(url)) << url;
}

TEST_F(CurlTransportRequest, MethodsAreTokens)
{
    EXPECT_TRUE(IsAccepted("http://127.0.0.1:9/", "PATCH"));
    for (const std::string method : {"", "GET ", "G ET", "GET\r\nX-Injected: 1", "GET\n", "G\xC3\xA4T", "GET/", "GET:"})
        EXPECT_FALSE(IsAccepted("http://127.0.0.1:9/", method)) << method;
}

TEST_F(CurlTransportRequest, HeadersThatWouldAddALineAreRefused)
{
    const std::vector<std::pair<std::string, std::string>> headers = {{"X-A", "1\r\nX-Injected: 1"},
                                                                      {"X-A", "1\n"},
                                                                      {"X-A", "\r"},
                                                                      {"X-A", std::string("\x01")},
                                                                      {"X-A\r\nX-Injected", "1"},
                                                                      {"X A", "1"},
                                                                      {"X-A:", "1"},
                                                                      {"", "1"},
                                                                      {"X-\xC3\xA4", "1"}};
    for (const auto& [name, value] : headers) {
        Fetch fetch("http://127.0.0.1:9/");
        fetch.With(name, value);
        EXPECT_FALSE(fetch.Send()) << name << value;
        ExpectOverOrUnsent(fetch, false);
    }
}

TEST_F(CurlTransportRequest, ARefusedRequestStaysUnsentAndIsJournalled)
{
    Fetch fetch("http://192.0.2.1/");
    EXPECT_FALSE(fetch.Send());
    EXPECT_EQ(ZALHttpStatusUnsent, fetch.Request().GetStatus());
    EXPECT_EQ(nullptr, fetch.Request().GetResponse());
    EXPECT_EQ("http://192.0.2.1/", Journalled("request")["url"]);
    EXPECT_EQ("refused", Journalled("transfer")["end"]);
}

TEST_F(CurlTransportRequest, ARequestIsSentOnce)
{
    RawServer server(RawServer::Once(Reply("abc")));
    Fetch fetch(server.Url());
    ASSERT_TRUE(fetch.Send());
    EXPECT_FALSE(fetch.Send());
    Complete(fetch);
    EXPECT_FALSE(fetch.Send());
    EXPECT_FALSE(fetch.Request().Send(nullptr));
    ExpectOver(fetch);
    EXPECT_EQ(1, server.Connections());
}

TEST_F(CurlTransportRequest, LocalhostIsLoopback)
{
    RawServer server(RawServer::Once(Reply("abc")));
    EXPECT_EQ("hdpc finished 200: abc", ToldOf(server.Url("/", "localhost")));
}

TEST_F(CurlTransportRequest, ALoopbackAddressIsReachedWithoutTheProxyOfTheEnvironment)
{
    setenv("http_proxy", "http://127.0.0.1:1/", 1);
    setenv("all_proxy", "http://127.0.0.1:1/", 1);
    RawServer server(RawServer::Once(Reply("abc")));
    EXPECT_EQ("hdpc finished 200: abc", ToldOf(server.Url()));
    unsetenv("http_proxy");
    unsetenv("all_proxy");
}

TEST_F(CurlTransportRequest, ThePortsThatBelongToNobodyAreReportedThroughTheLoop)
{
    Fetch fetch("http://127.0.0.1:1/");
    ASSERT_TRUE(fetch.Send());
    EXPECT_EQ("", fetch->calls);
    Complete(fetch);
    EXPECT_EQ(ZALHttpStatusFailed, fetch->status);
    EXPECT_FALSE(Journalled("transfer")["error"].get<std::string>().empty());
}

// ---------------------------------------------------------------------------------------------
// What is sent

TEST_F(CurlTransportRequest, HeadersAreSentWithNothingButTheNeededBesides)
{
    RawServer server(RawServer::Once(Reply("")));
    Fetch fetch(server.Url("/a"));
    fetch.With("Accept", "*/*").With("X-Empty", "").With("X-Text", "\xC3\xA4; b=\"c\"");
    RunWhole(fetch);
    EXPECT_EQ("GET /a HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nAccept-Encoding: gzip, deflate\r\nAccept: */*\r\nX-Empty:\r\nX-Text: \xC3\xA4; b=\"c\"\r\n\r\n",
              server.Requests().at(0));
}

TEST_F(CurlTransportRequest, BytesAboveAsciiInAnAddressArePercentEncoded)
{
    RawServer server(RawServer::Once(Reply("")));
    Fetch fetch(server.Url("/\xC3\xA4?q=%20%0d#part"));
    RunWhole(fetch);
    EXPECT_EQ("/%c3%a4?q=%20%0d", PathOf(server.Requests().at(0)));
}

TEST_F(CurlTransportRequest, OneTransferAfterTheOtherUsesTheSameConnection)
{
    RawServer server(RawServer::Answering([](const std::string& request) { return Reply(PathOf(request)); }));
    for (const std::string path : {"/a", "/b", "/c"}) {
        EXPECT_EQ("hdpc finished 200: " + path, ToldOf(server.Url(path)));
    }
    EXPECT_EQ(1, server.Connections());
}

TEST_F(CurlTransportRequest, AKeptConnectionThatTheServerClosedIsReplaced)
{
    RawServer server(RawServer::Once(Reply("abc")));
    for (int count = 0; count < 3; ++count)
        EXPECT_EQ("hdpc finished 200: abc", ToldOf(server.Url())) << count;
}

// ---------------------------------------------------------------------------------------------
// Redirects

TEST_F(CurlTransportRequest, EachKindOfRedirectIsFollowedToTheFinalReply)
{
    for (const std::string status :
         {"301 Moved Permanently", "302 Found", "303 See Other", "307 Temporary Redirect", "308 Permanent Redirect"}) {
        RawServer server(Redirecting({{"/a", "/b?c=d"}}, status));
        Fetch fetch(server.Url("/a"));
        fetch.With("Accept", "*/*");
        RunWhole(fetch);
        EXPECT_EQ("hdpc finished 200: end of /b?c=d", fetch.Told()) << status;
        EXPECT_EQ(1U, fetch->headers.size());
        EXPECT_THAT(server.Requests().at(1), AllOf(StartsWith("GET /b?c=d "), HasSubstr("Accept: */*\r\n")));
    }
}

TEST_F(CurlTransportRequest, ALocationCountsFromTheAddressBefore)
{
    RawServer server(Redirecting({{"/x/a", "b"}, {"/x/b", "../y/c"}, {"/y/c", "?q=a b"}}));
    EXPECT_EQ("hdpc finished 200: end of /y/c?q=a+b", ToldOf(server.Url("/x/a")));
}

TEST_F(CurlTransportRequest, AnotherServerIsNotToldTheSecretsForTheFirst)
{
    RawServer second(RawServer::Once(Reply("second")));
    RawServer first(Redirecting({{"/a", second.Url("/b")}}));
    Fetch fetch(first.Url("/a"));
    fetch.With("Authorization", "secret").With("cookie", "secret").With("Accept", "*/*");
    RunWhole(fetch);
    EXPECT_EQ("second", fetch->body);
    EXPECT_THAT(first.Requests().at(0), HasSubstr("Authorization: secret\r\ncookie: secret\r\n"));
    EXPECT_THAT(second.Requests().at(0), AllOf(Not(HasSubstr("secret")), HasSubstr("Accept: */*\r\n")));
}

TEST_F(CurlTransportRequest, APostBecomesAGetWhereBrowsersDoSo)
{
    const std::vector<std::pair<std::string, std::string>> cases = {{"301 Moved Permanently", "GET"},
                                                                    {"302 Found", "GET"},
                                                                    {"303 See Other", "GET"},
                                                                    {"307 Temporary Redirect", "POST"},
                                                                    {"308 Permanent Redirect", "POST"}};
    for (const auto& [status, method] : cases) {
        RawServer server(Redirecting({{"/a", "/b"}}, status));
        EXPECT_EQ("hdpc finished 200: end of /b", ToldOf(server.Url("/a"), "POST"));
        EXPECT_THAT(server.Requests().at(1), StartsWith(method + " /b ")) << status;
    }
}

TEST_F(CurlTransportRequest, AsManyRedirectsAsTheLimitAreFollowed)
{
    Use({.maximumRedirects = 3});
    RawServer server(Redirecting({{"/a", "/b"}, {"/b", "/c"}, {"/c", "/d"}}));
    EXPECT_EQ("hdpc finished 200: end of /d", ToldOf(server.Url("/a")));
    RawServer circle(Redirecting({{"/a", "/b"}, {"/b", "/a"}}));
    EXPECT_EQ("c failed 0: ", ToldOf(circle.Url("/a")));
    EXPECT_EQ(4U, circle.Requests().size());
    EXPECT_EQ("more than 3 redirects", Journalled("transfer")["error"]);
}

TEST_F(CurlTransportRequest, ARedirectToWhereNoRequestMayGoFails)
{
    const std::vector<std::string> otherSchemes = {
        "https://127.0.0.1:9/",  "ftp://127.0.0.1:9/", "file:///etc/passwd",
        "gopher://127.0.0.1:9/", "data:,abc",          "javascript:alert(1)"};
    const std::vector<std::string> offLoopback = {"http://192.0.2.1/", "//192.0.2.1/", "http://catalogue.example/",
                                                  "http://[::ffff:127.0.0.1]:9/"};
    const std::vector<std::string> withAUserName = {"http://user@127.0.0.1:9/", "//user:word@127.0.0.1:9/"};
    for (const auto& targets : {otherSchemes, offLoopback, withAUserName})
        for (const std::string& target : targets) {
            RawServer server(Redirecting({{"/a", target}}));
            EXPECT_EQ("c failed 0: ", ToldOf(server.Url("/a"))) << target;
            EXPECT_THAT(Journalled("transfer")["error"].get<std::string>(), HasSubstr("not allowed")) << target;
        }
}

TEST_F(CurlTransportRequest, ARedirectFromHttpsToHttpFails)
{
    const ServerCertificate certificate;
    Trust(certificate);
    RawServer plain(RawServer::Once(Reply("abc")));
    RawServer server(Redirecting({{"/a", plain.Url()}}), &certificate);
    EXPECT_EQ("c failed 0: ", ToldOf(server.Url("/a")));
    EXPECT_EQ(0, plain.Connections());
}

TEST_F(CurlTransportRequest, ARedirectCodeWithoutALocationIsTheFinalReply)
{
    RawServer server(RawServer::Answering([](const std::string&) { return Reply("abc", "", "302 Found"); }));
    Fetch fetch(server.Url());
    RunWhole(fetch);
    EXPECT_EQ("hdpc finished 302: abc", fetch.Told());
    EXPECT_EQ(ZALHttpResponseRefused, fetch->state);
}

TEST_F(CurlTransportRequest, ALocationWithoutARedirectCodeIsAHeader)
{
    RawServer server(RawServer::Once(Reply("abc", "Location: http://192.0.2.1/\r\n", "201 Created")));
    EXPECT_EQ("hdpc finished 201: abc", ToldOf(server.Url()));
}

TEST_F(CurlTransportRequest, AnEndlessBodyOfARedirectIsLeftBehind)
{
    RawServer server([](RawServer::Connection& connection) {
        if (PathOf(connection.ReadRequest()) == "/b") {
            connection.Send(Reply("end"));
            return;
        }
        connection.Send("HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\n");
        while (connection.Send(std::string(10'000, 'a'))) {
        }
    });
    EXPECT_EQ("hdpc finished 200: end", ToldOf(server.Url("/a")));
}

// ---------------------------------------------------------------------------------------------
// The journal

TEST_F(CurlTransportRequest, TheJournalTellsTheRequestAndTheEnd)
{
    RawServer server(RawServer::Once(Reply("abc", "", "404 Not Found")));
    Fetch fetch(server.Url());
    fetch.With("Accept", "*/*").With("X-A", "1").With("X-A", "2");
    RunWhole(fetch);
    EXPECT_EQ((nlohmann::ordered_json{{"event", "request"},
                                      {"method", "GET"},
                                      {"url", server.Url()},
                                      {"headers", {{"Accept", "*/*"}, {"X-A", "1, 2"}}}}),
              Journalled("request"));
    EXPECT_EQ((nlohmann::ordered_json{{"event", "transfer"},
                                      {"url", server.Url()},
                                      {"end", "finished"},
                                      {"status", 2},
                                      {"code", 404},
                                      {"bytes", 3}}),
              Journalled("transfer"));
}
