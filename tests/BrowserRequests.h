#pragma once
// Requests to the player's web interface as browsers and local programs send
// them, header for header: what a page of another site can make the user's
// browser send, what a link opened from another program makes it send, what
// the user's own browser sends at the player's address, and what curl and the
// program send. The server's tests and the player's
// share them.
#include <QByteArray>
#include <vector>

struct TBrowserRequestCase {
    const char* Name;
    // The request head, lines ending in "\n"; %1 is the player's port, %2 the
    // port of another local program. A POST carries the form "wm_command=889".
    const char* Head;
    bool Taken;  // answered (200) rather than refused (403)
};

// The request as it goes on the wire: CRLF line ends, ports filled in, and
// the form of a POST.
inline QByteArray WireRequest(const TBrowserRequestCase& request, int port, int otherPort) {
    QByteArray head = QByteArray(request.Head).replace("%1", QByteArray::number(port)).replace("%2", QByteArray::number(otherPort));
    head.replace("\n", "\r\n");
    if (!head.startsWith("POST ")) return head + "\r\n";
    const QByteArray form = "wm_command=889";
    return head + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// Chromium's request for a page that speculation rules name, as it sent it;
// `purpose` is its Sec-Purpose.
#define SPECULATION_REQUEST(purpose) \
    "GET /command.html?wm_command=889 HTTP/1.1\n" \
    "Host: 127.0.0.1:%1\n" \
    "Connection: keep-alive\n" \
    "Upgrade-Insecure-Requests: 1\n" \
    "Sec-Purpose: " purpose "\n" \
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/jxl,image/avif,image/webp,image/apng,*/*;q=0.8\n" \
    "sec-ch-ua: \"Not:A-Brand\";v=\"8\", \"Chromium\";v=\"156\"\n" \
    "sec-ch-ua-platform: \"Linux\"\n" \
    "sec-ch-ua-mobile: ?0\n" \
    "Sec-Fetch-Site: none\n" \
    "Sec-Fetch-Mode: navigate\n" \
    "Sec-Fetch-Dest: document\n" \
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.0.0 Safari/537.36\n" \
    "Accept-Encoding: gzip, deflate, br\n" \
    "Accept-Language: en-US,en;q=0.9\n"

// Each asks the player to pause (command 889) unless it reads the status page.
inline const std::vector<TBrowserRequestCase>& BrowserRequestCases() {
    static const std::vector<TBrowserRequestCase> cases = {
        // A page of another site: <img referrerpolicy="no-referrer" src="http://127.0.0.1:PORT/command.html?...">.
        {"ImageOfOtherSite",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Connection: keep-alive\n"
         "sec-ch-ua-platform: \"Linux\"\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8\n"
         "Sec-Fetch-Site: cross-site\n"
         "Sec-Fetch-Mode: no-cors\n"
         "Sec-Fetch-Dest: image\n"
         "Accept-Encoding: gzip, deflate, br\n"
         "Accept-Language: en-US,en;q=0.9\n",
         false},
        // A script of another site: fetch(url, {mode: "no-cors", referrerPolicy: "no-referrer"}).
        {"NoCorsFetchOfOtherSite",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0\n"
         "Accept: */*\n"
         "Accept-Language: en-US,en;q=0.5\n"
         "Accept-Encoding: gzip, deflate, br\n"
         "Connection: keep-alive\n"
         "Sec-Fetch-Dest: empty\n"
         "Sec-Fetch-Mode: no-cors\n"
         "Sec-Fetch-Site: cross-site\n",
         false},
        // A form of another site, referrerpolicy="no-referrer", posted by its script into a hidden frame.
        {"FormOfOtherSite",
         "POST /command.html HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Connection: keep-alive\n"
         "Cache-Control: max-age=0\n"
         "Origin: null\n"
         "Content-Type: application/x-www-form-urlencoded\n"
         "Upgrade-Insecure-Requests: 1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8\n"
         "Sec-Fetch-Site: cross-site\n"
         "Sec-Fetch-Mode: navigate\n"
         "Sec-Fetch-Dest: iframe\n"
         "Accept-Encoding: gzip, deflate, br\n"
         "Accept-Language: en-US,en;q=0.9\n",
         false},
        // A page another local program serves (same site, other port), image without referrer.
        {"ImageOfOtherLocalPort",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Connection: keep-alive\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8\n"
         "Sec-Fetch-Site: same-site\n"
         "Sec-Fetch-Mode: no-cors\n"
         "Sec-Fetch-Dest: image\n"
         "Accept-Encoding: gzip, deflate, br\n"
         "Accept-Language: en-US,en;q=0.9\n",
         false},
        // A page of a host name that its owner has turned to 127.0.0.1 (DNS
        // rebinding), reading "its own" address: fetch("/variables.html",
        // {referrerPolicy: "no-referrer"}). Such an address is no secure
        // context: the browser sends no Sec-Fetch headers.
        {"RebindingHostReadsStatus",
         "GET /variables.html HTTP/1.1\n"
         "Host: rebind.example:%1\n"
         "Connection: keep-alive\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: */*\n"
         "Accept-Encoding: gzip, deflate\n"
         "Accept-Language: en-US,en;q=0.9\n",
         false},
        {"RebindingHostCommands",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: rebind.example:%1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0\n"
         "Accept: */*\n"
         "Connection: keep-alive\n",
         false},
        // A page of another site asks the browser to prefetch or prerender a
        // command, or the status page (speculation rules): Chromium sends it as
        // if typed ("none"), before any click.
        {"SpeculationRulesPrefetch", SPECULATION_REQUEST("prefetch"), false},
        {"SpeculationRulesPrerender", SPECULATION_REQUEST("prefetch;prerender"), false},
        {"SpeculationRulesPrefetchReadsStatus",
         "GET /variables.html HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Upgrade-Insecure-Requests: 1\n"
         "Sec-Purpose: prefetch\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\n"
         "Sec-Fetch-Site: none\n"
         "Sec-Fetch-Mode: navigate\n"
         "Sec-Fetch-Dest: document\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.0.0 Safari/537.36\n",
         false},
        // A link in a mail or chat program, opened in the browser, to a page of
        // another site that redirects to a command: a navigation the user
        // started keeps "none" across the redirect, and has no Referer.
        {"LinkFromOtherProgramRedirected",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Connection: keep-alive\n"
         "Upgrade-Insecure-Requests: 1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.0.0 Safari/537.36\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/jxl,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7\n"
         "Sec-Fetch-Site: none\n"
         "Sec-Fetch-Mode: navigate\n"
         "Sec-Fetch-User: ?1\n"
         "Sec-Fetch-Dest: document\n"
         "sec-ch-ua: \"Not:A-Brand\";v=\"8\", \"Chromium\";v=\"156\"\n"
         "sec-ch-ua-mobile: ?0\n"
         "sec-ch-ua-platform: \"Linux\"\n"
         "Accept-Encoding: gzip, deflate, br, zstd\n"
         "Accept-Language: en-US,en;q=0.9\n",
         false},
        // A command typed into the address bar looks the same as that link,
        // and is refused with it; the status page may still be read so.
        {"AddressBarByNumber",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Connection: keep-alive\n"
         "Upgrade-Insecure-Requests: 1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8\n"
         "Sec-Fetch-Site: none\n"
         "Sec-Fetch-Mode: navigate\n"
         "Sec-Fetch-User: ?1\n"
         "Sec-Fetch-Dest: document\n"
         "Accept-Encoding: gzip, deflate, br\n"
         "Accept-Language: en-US,en;q=0.9\n",
         false},
        {"AddressBarByNameReadsStatus",
         "GET /variables.html HTTP/1.1\n"
         "Host: localhost:%1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8\n"
         "Accept-Language: en-US,en;q=0.5\n"
         "Accept-Encoding: gzip, deflate, br\n"
         "Connection: keep-alive\n"
         "Upgrade-Insecure-Requests: 1\n"
         "Sec-Fetch-Dest: document\n"
         "Sec-Fetch-Mode: navigate\n"
         "Sec-Fetch-Site: none\n"
         "Sec-Fetch-User: ?1\n",
         true},
        // A page at the player's own address: its script, and its form.
        {"FetchOfOwnPage",
         "GET /command.html?wm_command=889 HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: */*\n"
         "Sec-Fetch-Site: same-origin\n"
         "Sec-Fetch-Mode: cors\n"
         "Sec-Fetch-Dest: empty\n"
         "Referer: http://127.0.0.1:%1/variables.html\n"
         "Accept-Encoding: gzip, deflate, br\n",
         true},
        {"FormOfOwnPage",
         "POST /command.html HTTP/1.1\n"
         "Host: localhost:%1\n"
         "Cache-Control: max-age=0\n"
         "Origin: http://localhost:%1\n"
         "Content-Type: application/x-www-form-urlencoded\n"
         "Upgrade-Insecure-Requests: 1\n"
         "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\n"
         "Sec-Fetch-Site: same-origin\n"
         "Sec-Fetch-Mode: navigate\n"
         "Sec-Fetch-User: ?1\n"
         "Sec-Fetch-Dest: document\n"
         "Referer: http://localhost:%1/command.html\n",
         true},
        // Local programs: curl, the program's pad command (libcurl), an HTTP/1.0 client without Host.
        {"CurlReadsStatus",
         "GET /variables.html HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "User-Agent: curl/8.5.0\n"
         "Accept: */*\n",
         true},
        {"CurlPostsForm",
         "POST /command.html HTTP/1.1\n"
         "Host: 127.0.0.1:%1\n"
         "Accept: */*\n"
         "Content-Type: application/x-www-form-urlencoded\n",
         true},
        {"Http10WithoutHost", "GET /command.html?wm_command=889 HTTP/1.0\n", true},
    };
    return cases;
}
