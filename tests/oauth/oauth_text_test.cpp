// The readers and writers of the sign-in's texts: the token endpoint's JSON,
// HTTP responses split anywhere, URLs, forms and the browser's redirect, and
// the PKCE values.

#include "oauth/http_response.h"
#include "oauth/json_object.h"
#include "oauth/loopback_redirect.h"
#include "oauth/pkce.h"
#include "oauth/token_endpoint.h"
#include "oauth/url_text.h"

#include <gtest/gtest.h>

namespace ombrix::oauth {
namespace {

struct JsonRow {
    const char* name;
    const char* text;
    bool readable;
};

class JsonReadability : public testing::TestWithParam<JsonRow> {};

TEST_P(JsonReadability, ReadsFlatObjectsAndRefusesEverythingElse) {
    EXPECT_EQ(JsonObject::parse(GetParam().text).has_value(), GetParam().readable)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JsonReadability,
    testing::Values(
        JsonRow{"Empty", "{}", true}, JsonRow{"BlanksAround", " \r\n{ } \n", true},
        JsonRow{"AllKinds", R"({"a":"x","b":-1.5e3,"c":true,"d":false,"e":null})", true},
        JsonRow{"Nested", R"({"a":{"b":1}})", false}, JsonRow{"Array", R"({"a":[1]})", false},
        JsonRow{"TopArray", "[]", false}, JsonRow{"TrailingComma", R"({"a":1,})", false},
        JsonRow{"TrailingGarbage", R"({"a":1} x)", false},
        JsonRow{"Unterminated", R"({"a":"x)", false}, JsonRow{"CutAfterColon", R"({"a":)", false},
        JsonRow{"RawLineBreakInString", "{\"a\":\"x\ny\"}", false},
        JsonRow{"UnknownEscape", R"({"a":"\q"})", false},
        JsonRow{"ShortUnicodeEscape", R"({"a":"\u12"})", false},
        JsonRow{"LoneHighSurrogate", R"({"a":"\ud83d"})", false},
        JsonRow{"LoneLowSurrogate", R"({"a":"\ude00"})", false},
        JsonRow{"LeadingZero", R"({"a":01})", false}, JsonRow{"BareWord", R"({"a":yes})", false},
        JsonRow{"NoText", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JsonObjectTest, DecodesEscapesIntoUtf8) {
    const auto json = JsonObject::parse(
        R"({"s":"a\"b\\c\/d\b\f\n\r\t","u":"\u00e9\u20ac\ud83d\ude00","z":"\u0000"})");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->text("s"), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(json->text("u"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(json->text("z"), std::string(1, '\0'));
}

TEST(JsonObjectTest, TellsKindsApartAndTakesTheLastOfARepeatedName) {
    const auto json = JsonObject::parse(
        R"({"n":3600,"q":"3599","f":1.5,"b":true,"big":99999999999999999999,"n":7,"x":null})");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->number("n"), 7);
    EXPECT_EQ(json->number("q"), 3599); // some endpoints quote expires_in
    EXPECT_EQ(json->number("f"), std::nullopt);
    EXPECT_EQ(json->number("big"), std::nullopt);
    EXPECT_EQ(json->text("n"), std::nullopt);
    EXPECT_EQ(json->boolean("b"), true);
    EXPECT_EQ(json->text("x"), std::nullopt);
    EXPECT_TRUE(json->has("x"));
    EXPECT_FALSE(json->has("missing"));
}

const std::string kChunkedResponse = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                     "Content-Type: application/json\r\n\r\n"
                                     "4;ext=1\r\n{\"a\"\r\n5\r\n:\"b\"}\r\n0\r\n\r\n";
const std::string kLengthResponse =
    "HTTP/1.1 400 Bad Request\r\ncontent-LENGTH: 9\r\nLocation: /x\r\n\r\n{\"a\":\"b\"}";

TEST(HttpResponseTest, CompletesAtItsFramingWhereverTheBytesAreCut) {
    // The last chunk's trailer is not waited for: nothing in it matters.
    for (const auto& [whole, completeAt] :
         {std::pair{kChunkedResponse, kChunkedResponse.size() - 2},
          std::pair{kLengthResponse, kLengthResponse.size()}}) {
        for (std::size_t cut = 0; cut < completeAt; ++cut)
            EXPECT_EQ(readHttpResponse(std::string_view(whole).substr(0, cut), false).state,
                      ResponseState::Incomplete)
                << "cut at " << cut << " of " << whole;
        const ResponseRead read = readHttpResponse(whole, false);
        ASSERT_EQ(read.state, ResponseState::Complete);
        EXPECT_EQ(read.response.body, "{\"a\":\"b\"}");
    }
    EXPECT_EQ(readHttpResponse(kLengthResponse, false).response.status, 400);
    EXPECT_EQ(readHttpResponse(kLengthResponse, false).response.location, "/x");
}

TEST(HttpResponseTest, ABodyWithoutFramingEndsWithTheStreamAndACutOneIsMalformed) {
    const std::string unframed = "HTTP/1.1 200 OK\r\n\r\n{}";
    EXPECT_EQ(readHttpResponse(unframed, false).state, ResponseState::Incomplete);
    EXPECT_EQ(readHttpResponse(unframed, true).response.body, "{}");
    EXPECT_EQ(readHttpResponse(kLengthResponse.substr(0, kLengthResponse.size() - 1), true).state,
              ResponseState::Malformed);
    EXPECT_EQ(readHttpResponse("SSH-2.0-OpenSSH\r\n\r\n", false).state, ResponseState::Malformed);
    EXPECT_EQ(readHttpResponse("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", false).state,
              ResponseState::Malformed);
    EXPECT_EQ(readHttpResponse("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false)
                  .state,
              ResponseState::Malformed);
}

TEST(HttpResponseTest, NoContentAndNotModifiedEndAtTheirHeadHoweverTheBytesArrive) {
    // Bytes after the head, even a length the head announces, are no body:
    // read after the head alone and after all of it, the answer is the same.
    for (const std::string status : {"204 No Content", "304 Not Modified"}) {
        const std::string head = "HTTP/1.1 " + status + "\r\nContent-Length: 5\r\n\r\n";
        for (const std::string& received : {head, head + "12345", head + "HTTP/1.1 200 OK"}) {
            for (const bool ended : {false, true}) {
                const ResponseRead read = readHttpResponse(received, ended);
                ASSERT_EQ(read.state, ResponseState::Complete) << received;
                EXPECT_EQ(read.response.status, std::stoi(status));
                EXPECT_EQ(read.response.body, "") << received;
            }
        }
    }
}

TEST(UrlTextTest, SplitsWebAddressesAndRefusesWhatItCannotReach) {
    const auto google = parseUrl("HTTPS://oauth2.googleapis.com/token");
    ASSERT_TRUE(google);
    EXPECT_EQ(google->scheme, "https");
    EXPECT_EQ(google->host, "oauth2.googleapis.com");
    EXPECT_EQ(google->port, 443);
    EXPECT_EQ(google->target, "/token");
    const auto local = parseUrl("http://127.0.0.1:8080?x=1#frag");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->port, 8080);
    EXPECT_EQ(local->target, "/?x=1");
    const auto v6 = parseUrl("http://[::1]:99/a");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 99);
    for (const char* bad : {"ftp://host/", "https://", "https://user@host/", "https://host:0/",
                            "https://host:70000/", "https://host:/", "host/path", "http://[::1/"})
        EXPECT_FALSE(parseUrl(bad)) << bad;
}

// A token URL typed with credentials in it: the failure that names the
// address (in the account's error text, on stderr) keeps them to itself.
TEST(UrlTextTest, AnAddressWithCredentialsIsRefusedWithoutRepeatingThem) {
    ProviderSettings provider;
    provider.clientId = "c";
    for (const char* url : {"https://alice:hunter2@oauth.example.org/token",
                            "https://alice:hun/ter?2@oauth.example.org/token",
                            "alice:hunter2@oauth.example.org/token"}) {
        provider.tokenUrl = url;
        const TokenReply reply = refreshAccess(provider, "rt", {});
        EXPECT_EQ(reply.outcome, TokenOutcome::Failed) << url;
        EXPECT_EQ(reply.reason.find("hun"), std::string::npos) << reply.reason;
        EXPECT_EQ(reply.reason.find("alice"), std::string::npos) << reply.reason;
        EXPECT_NE(reply.reason.find("***@oauth.example.org/token"), std::string::npos)
            << reply.reason;
    }
    EXPECT_EQ(urlForMessages("ftp://oauth.example.org/token"), "ftp://oauth.example.org/token");
}

TEST(UrlTextTest, FormsAndQueriesRoundTripEveryByte) {
    const std::string awkward = "a b+c&d=e%f/\xC3\xA9~";
    EXPECT_EQ(formEncoded({{"scope", "https://mail.google.com/ offline_access"}, {"k", "v"}}),
              "scope=https%3A%2F%2Fmail.google.com%2F%20offline_access&k=v");
    const auto fields = queryFields("/?x=" + percentEncoded(awkward) + "&y=1+2&z&x=second&bad=%zz");
    EXPECT_EQ(fields.at("x"), awkward);
    EXPECT_EQ(fields.at("y"), "1 2");
    EXPECT_EQ(fields.at("z"), "");
    EXPECT_EQ(fields.at("bad"), "%zz");
    EXPECT_TRUE(queryFields("/favicon.ico").empty());
    EXPECT_EQ(withQuery("https://h/a?p=1", {{"q", "2"}}), "https://h/a?p=1&q=2");
    EXPECT_EQ(withQuery("https://h/a", {{"q", "2"}}), "https://h/a?q=2");
}

TEST(PkceTest, ChallengeIsTheBase64UrlOfTheVerifiersSha256) {
    // Worked out independently with Python's hashlib and base64.
    EXPECT_EQ(s256Challenge("dBjftJeZ4CVP-mJ92K9oeZ6KHdmM0q3cQ2aGH0ZBhvg"),
              "CaGGr2rHs6YJoUkT6Tq1qg783XQYnsaUf6ht0uk7p8o");
    EXPECT_EQ(base64Url("\xFB\xFF\xFE"), "-__-");
    EXPECT_EQ(base64Url("ab"), "YWI");
    EXPECT_EQ(base64Url("a"), "YQ");
    const PkcePair first = makePkcePair();
    const PkcePair second = makePkcePair();
    EXPECT_EQ(first.verifier.size(), 43u); // RFC 7636 asks for 43 to 128 characters
    EXPECT_NE(first.verifier, second.verifier);
    EXPECT_EQ(first.challenge, s256Challenge(first.verifier));
}

TEST(RedirectTargetTest, TakesTheCodeOnlyWithTheStateOfThisSignIn) {
    EXPECT_EQ(readRedirectTarget("/?code=c%2B1&state=s1", "s1").code, "c+1");
    const RedirectOutcome forged = readRedirectTarget("/?code=c&state=s2", "s1");
    EXPECT_FALSE(forged.ok);
    EXPECT_NE(forged.failure.find("wrong state"), std::string::npos);
    EXPECT_FALSE(readRedirectTarget("/?code=c", "s1").ok);
    EXPECT_FALSE(readRedirectTarget("/?code=c&state=", "s1").ok);
    const RedirectOutcome refused =
        readRedirectTarget("/?error=access_denied&error_description=no%0Away&state=s1", "s1");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.failure.find("access_denied: no way"), std::string::npos);
    EXPECT_FALSE(readRedirectTarget("/?state=s1", "s1").ok);
}

HttpOutcome answered(int status, std::string body) {
    HttpOutcome outcome;
    outcome.answered = true;
    outcome.response.status = status;
    outcome.response.body = std::move(body);
    return outcome;
}

TEST(TokenReplyTest, TellsGrantsFromEachKindOfRefusal) {
    const TokenReply granted = readTokenReply(answered(
        200,
        R"({"access_token":"at","refresh_token":"rt","expires_in":"3599","token_type":"Bearer"})"));
    EXPECT_EQ(granted.outcome, TokenOutcome::Granted);
    EXPECT_EQ(granted.grant.accessToken, "at");
    EXPECT_EQ(granted.grant.refreshToken, "rt");
    EXPECT_EQ(granted.grant.expiresIn, 3599);
    EXPECT_EQ(readTokenReply(answered(200, R"({"access_token":"at"})")).grant.refreshToken, "");

    const std::pair<const char*, TokenOutcome> errors[] = {
        {"invalid_grant", TokenOutcome::InvalidGrant},
        {"authorization_pending", TokenOutcome::Pending},
        {"slow_down", TokenOutcome::SlowDown},
        {"expired_token", TokenOutcome::Expired},
        {"invalid_client", TokenOutcome::Refused}};
    for (const auto& [error, outcome] : errors)
        EXPECT_EQ(
            readTokenReply(answered(400, std::string(R"({"error":")") + error + "\"}")).outcome,
            outcome)
            << error;
    const TokenReply described = readTokenReply(answered(
        400, R"({"error":"invalid_grant","error_description":"Token has been\nrevoked."})"));
    EXPECT_EQ(described.reason, "invalid_grant: Token has been revoked.");

    EXPECT_EQ(readTokenReply(answered(502, "<html>Bad gateway</html>")).outcome,
              TokenOutcome::Failed);
    EXPECT_EQ(readTokenReply(answered(500, R"({"access_token":"at"})")).outcome,
              TokenOutcome::Failed);
    EXPECT_EQ(readTokenReply(answered(200, R"({"access_token":""})")).outcome,
              TokenOutcome::Failed);
    HttpOutcome silent;
    silent.failure = "connection refused";
    EXPECT_EQ(readTokenReply(silent).reason, "connection refused");
}

} // namespace
} // namespace ombrix::oauth
