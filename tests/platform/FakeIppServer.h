/*
 * Runs a small print server inside the test process, on a thread of its own. The constructor opens
 * the listening socket and starts the thread, which takes one connection at a time and answers its
 * requests until the client leaves. Each request is cut out of the byte stream as HTTP, decoded as
 * IPP, answered from the settings of the test and sent back. The test thread reads the recorded
 * jobs and sets refusals while the server runs, so both sides share that state under one mutex.
 */
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {

// A print server on loopback that speaks just enough IPP over HTTP for a CUPS client: it answers
// CUPS-Get-Default with its default queue and Print-Job with the next job number (or with the
// refusal a test sets), and records each job. Requests are read and answers written with CUPS's
// own IPP encoder, so a test checks what really went over the wire.
class FakeIppServer {
  public:
    // One accepted print job, as decoded from the request. Text attributes the client left out are
    // empty strings.
    struct Job {
        std::string resource;    // "/printers/Office"
        std::string printerURI;  // "ipp://localhost:631/printers/Office"
        std::string jobName;
        std::string userName;
        // Stays 0 when the request has no copies attribute, so a test can tell that apart from an
        // explicit 1.
        int copies = 0;
        std::string document;
    };

    explicit FakeIppServer(std::string defaultQueue = "Office")
        : defaultQueue_(std::move(defaultQueue)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the system picks a free one. The getsockname call below
        // then reads back which port it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("fake IPP server: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        // Started last, when the socket is listening and the port is known.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeIppServer() {
        // Set before the shutdown, which wakes the blocked accept4 on Linux; serve then sees the
        // flag and leaves its loop. The socket is closed only after the join, so the thread does
        // not use a closed descriptor.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<Job> jobs() const {
        std::lock_guard lock(mutex_);
        return jobs_;
    }
    // Later print jobs fail with this status and message.
    void refuse(ipp_status_t status, std::string message) {
        std::lock_guard lock(mutex_);
        refusal_ = status;
        refusalMessage_ = std::move(message);
    }

  private:
    // Memory that the IPP encoder reads from or writes to. The offset is the read position;
    // writing just appends.
    struct Buffer {
        std::string bytes;
        size_t offset = 0;
    };

    void serve() {
        while (!stop_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            // Bytes received but not yet used on this connection. It outlives a single request,
            // because one read may also bring in the start of the next.
            std::string pending;
            while (answerOne(client, pending)) {
            }
            ::close(client);
        }
    }

    // Reads one HTTP request from `client` and answers it; false once the client has gone.
    bool answerOne(int client, std::string& pending) {
        size_t headerEnd;
        while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore(client, pending)) {
                return false;
            }
        }
        const std::string header = pending.substr(0, headerEnd);
        // The 4 covers the blank line that ends the header. What remains is the start of the body.
        pending.erase(0, headerEnd + 4);
        // Takes the text between the first two spaces. In "POST /printers/Office HTTP/1.1" they
        // are at 4 and 21, which gives 16 characters from position 5: "/printers/Office".
        const std::string resource = header.substr(
            header.find(' ') + 1, header.find(' ', header.find(' ') + 1) - header.find(' ') - 1);
        // A client that sends this header may hold back the body until it gets the interim reply,
        // so the reply must go out before the body is read.
        if (header.find("Expect: 100-continue") != std::string::npos) {
            send(client, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        // The 16 below is the length of "Content-Length: ". A request without that header is taken
        // to have no body.
        const size_t lengthAt = header.find("Content-Length: ");
        const size_t length =
            lengthAt == std::string::npos ? 0 : std::stoul(header.substr(lengthAt + 16));
        while (pending.size() < length) {
            if (!readMore(client, pending)) {
                return false;
            }
        }
        Buffer body{pending.substr(0, length)};
        pending.erase(0, length);

        ipp_t* request = ippNew();
        // Reads the IPP attributes and moves body.offset past them. The bytes left over are the
        // document to print.
        ippReadIO(&body, &FakeIppServer::readBuffer, 1, nullptr, request);
        // Carries over the request id, which the client needs to match the answer to its request.
        ipp_t* response = ippNewResponse(request);
        answer(resource, request, response, body.bytes.substr(body.offset));
        Buffer encoded;
        ippWriteIO(&encoded, &FakeIppServer::writeBuffer, 1, nullptr, response);
        ippDelete(request);
        ippDelete(response);
        // HTTP reports success even for a refused job, since the refusal is in the IPP status
        // inside the body.
        send(client, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                         std::to_string(encoded.bytes.size()) + "\r\n\r\n" + encoded.bytes);
        return true;
    }

    // Fills in the response, which counts as successful unless a status is set. Operations other
    // than CUPS-Get-Default are handled as print jobs.
    void answer(const std::string& resource, ipp_t* request, ipp_t* response,
                std::string document) {
        std::lock_guard lock(mutex_);
        if (ippGetOperation(request) == IPP_OP_CUPS_GET_DEFAULT) {
            if (defaultQueue_.empty()) {
                ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
            } else {
                ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                             defaultQueue_.c_str());
            }
            return;
        }
        // Checked after the default queue, so a refusal does not affect that query. A refused job
        // is neither recorded nor numbered.
        if (refusal_ != IPP_STATUS_OK) {
            ippSetStatusCode(response, refusal_);
            ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                         refusalMessage_.c_str());
            return;
        }
        auto text = [&](const char* name) {
            ipp_attribute_t* found = ippFindAttribute(request, name, IPP_TAG_ZERO);
            return std::string(found ? ippGetString(found, 0, nullptr) : "");
        };
        ipp_attribute_t* copies = ippFindAttribute(request, "copies", IPP_TAG_INTEGER);
        jobs_.push_back({resource, text("printer-uri"), text("job-name"),
                         text("requesting-user-name"), copies ? ippGetInteger(copies, 0) : 0,
                         std::move(document)});
        // The job is already in the list, so the first one gets number 101.
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id",
                      static_cast<int>(100 + jobs_.size()));
    }

    // Hands the decoder at most what is left, and returns 0 at the end of the data.
    static ssize_t readBuffer(void* context, ipp_uchar_t* buffer, size_t bytes) {
        auto* source = static_cast<Buffer*>(context);
        const size_t count = std::min(bytes, source->bytes.size() - source->offset);
        std::memcpy(buffer, source->bytes.data() + source->offset, count);
        source->offset += count;
        return static_cast<ssize_t>(count);
    }
    static ssize_t writeBuffer(void* context, ipp_uchar_t* buffer, size_t bytes) {
        static_cast<Buffer*>(context)->bytes.append(reinterpret_cast<char*>(buffer), bytes);
        return static_cast<ssize_t>(bytes);
    }
    // Appends up to 8192 bytes. False means that the client closed the connection or the read
    // failed.
    static bool readMore(int client, std::string& pending) {
        char chunk[8192];
        const ssize_t got = ::read(client, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        pending.append(chunk, static_cast<size_t>(got));
        return true;
    }
    static void send(int client, const std::string& bytes) {
        // A write may take only part of the bytes, so this goes on from where the last one
        // stopped.
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t wrote = ::write(client, bytes.data() + sent, bytes.size() - sent);
            if (wrote <= 0) {
                return;
            }
            sent += static_cast<size_t>(wrote);
        }
    }

    std::string defaultQueue_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Guards the jobs and the refusal with its message. It is mutable so that the const jobs() can
    // lock it.
    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
    // IPP_STATUS_OK stands for no refusal.
    ipp_status_t refusal_ = IPP_STATUS_OK;
    std::string refusalMessage_;
    std::thread thread_;
};

}  // namespace orvex::testing
