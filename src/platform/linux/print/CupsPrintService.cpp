/*
 * Sends one file to a print queue and returns the job number the scheduler assigned. print()
 * connects, settles on the requested or default queue, checks its name, builds the IPP request and
 * posts it together with the file. Each failure on the way becomes a PrintError, and the owning
 * pointers release the connection and the answer on every path out.
 */
#include "platform/linux/print/CupsPrintService.h"

#include <cups/cups.h>

#include <memory>

namespace orvex {
namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// What CUPS allows in a queue's name, so that a name never reaches into another resource.
bool isQueueName(const std::string& name) {
    if (name.empty() || name.size() > 127) {
        return false;
    }
    // Reading bytes as unsigned lets UTF-8 names through: their bytes of 128 and above would be
    // negative as signed chars and fail the test against the space. The limit of 127 therefore
    // counts bytes, not letters.
    for (unsigned char c : name) {
        if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' ||
            c == '#') {
            return false;
        }
    }
    return true;
}

std::unique_ptr<http_t, HttpClose> connect(const std::optional<std::string>& server) {
    std::string host = cupsServer();
    int port = ippPort();
    if (server) {
        const size_t colon = server->rfind(':');
        host = server->substr(0, colon);
        port = colon == std::string::npos ? port : std::stoi(server->substr(colon + 1));
    }
    // The connection is made in blocking mode, and the attempt is given up after 30,000 ms.
    http_t* http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, 30'000, nullptr);
    if (http == nullptr) {
        throw PrintError("Printing is not available: the print system (CUPS) cannot be reached");
    }
    return std::unique_ptr<http_t, HttpClose>(http);
}

}  // namespace

int CupsPrintService::print(const PrintRequest& request) {
    auto http = connect(server_);
    std::string printer;
    if (request.printer) {
        printer = *request.printer;
    } else if (const char* fallback = cupsGetDefault2(http.get())) {
        printer = fallback;
    } else {
        throw PrintError("No default printer is set");
    }
    // Checked for the default queue too, because the name is put into the resource path below
    // without any encoding.
    if (!isQueueName(printer)) {
        throw PrintError("No printer is named \"" + printer + "\"");
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer.c_str());
    ipp_t* job = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, request.title.c_str());
    // The scheduler finds the file's type itself.
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "application/octet-stream");
    // Job attributes follow the operation attributes, as IPP requires the operation group to come
    // first.
    ippAddInteger(job, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", request.copies);
    const std::string resource = "/printers/" + printer;
    // cupsDoFileRequest takes the request and frees it.
    std::unique_ptr<ipp_t, IppDelete> answer(
        cupsDoFileRequest(http.get(), job, resource.c_str(), request.file.c_str()));
    // The statuses up to this one are successes, including those where the scheduler ignored or
    // replaced an attribute, so such a job still counts as printed.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        throw PrintError("The file cannot be printed on " + printer + ": " + cupsLastErrorString());
    }
    ipp_attribute_t* id =
        answer ? ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    if (id == nullptr) {
        throw PrintError("The print system took the file but gave no job number");
    }
    return ippGetInteger(id, 0);
}

}  // namespace orvex
