#pragma once

#include <asio.hpp>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {

// A real HTTP server on 127.0.0.1 for tests of network clients: it answers every request at once
// with the status it is given, an empty body and "Connection: close", and remembers each request
// line ("HEAD / HTTP/1.1") and each whole request. A responder, when set, chooses each answer
// instead, and may hold a request unanswered. Its own thread serves; the test thread sets the
// status or responder and reads the requests.
class LoopbackHttpServer {
  public:
    struct Request {
        std::string method;
        // The path and query as sent ("/items?page=2").
        std::string target;
        // Header names in lower case.
        std::map<std::string, std::string> headers;
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string body{};
        std::string contentType = "application/json";
        // Never answers, as a server that hangs.
        bool hold = false;
    };
    using Responder = std::function<Answer(const Request&)>;

    explicit LoopbackHttpServer(int status = 200) : status_(status) {
        acceptor_.open(asio::ip::tcp::v4());
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind({asio::ip::address_v4::loopback(), 0});
        acceptor_.listen();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~LoopbackHttpServer() {
        io_.stop();
        thread_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }
    void setStatus(int status) { status_ = status; }
    void setResponder(Responder responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }
    std::vector<std::string> requestLines() const {
        std::lock_guard lock(mutex_);
        return requestLines_;
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // An address on 127.0.0.1 where nothing listens, so connecting is refused at once.
    static std::string closedPortURL() {
        asio::io_context io;
        asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
        const uint16_t port = probe.local_endpoint().port();
        probe.close();
        return "http://127.0.0.1:" + std::to_string(port) + "/";
    }

  private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        asio::ip::tcp::socket socket;
        asio::streambuf request;
        std::string response;
    };

    void accept() {
        auto connection = std::make_shared<Connection>(io_);
        acceptor_.async_accept(connection->socket, [this, connection](std::error_code error) {
            if (error) {
                return;
            }
            serve(connection);
            accept();
        });
    }

    void serve(const std::shared_ptr<Connection>& connection) {
        asio::async_read_until(
            connection->socket, connection->request, "\r\n\r\n",
            [this, connection](std::error_code error, size_t headerBytes) {
                if (error) {
                    return;
                }
                Request request;
                std::string head(asio::buffers_begin(connection->request.data()),
                                 asio::buffers_begin(connection->request.data()) +
                                     static_cast<std::ptrdiff_t>(headerBytes));
                connection->request.consume(headerBytes);
                std::istringstream stream(head);
                std::string line;
                std::getline(stream, line);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                {
                    std::lock_guard lock(mutex_);
                    requestLines_.push_back(line);
                }
                std::istringstream requestLine(line);
                requestLine >> request.method >> request.target;
                while (std::getline(stream, line) && line != "\r" && !line.empty()) {
                    const auto colon = line.find(':');
                    if (colon == std::string::npos) {
                        continue;
                    }
                    std::string name = line.substr(0, colon);
                    for (char& c : name) {
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    }
                    std::string value = line.substr(colon + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    if (!value.empty() && value.back() == '\r') {
                        value.pop_back();
                    }
                    request.headers[name] = value;
                }
                const size_t length = request.headers.count("content-length") != 0
                                          ? std::stoul(request.headers["content-length"])
                                          : 0;
                const size_t buffered = connection->request.size();
                asio::async_read(connection->socket, connection->request,
                                 asio::transfer_exactly(length > buffered ? length - buffered : 0),
                                 [this, connection, request = std::move(request), length](
                                     std::error_code readError, size_t) mutable {
                                     if (readError) {
                                         return;
                                     }
                                     request.body.assign(
                                         asio::buffers_begin(connection->request.data()),
                                         asio::buffers_begin(connection->request.data()) +
                                             static_cast<std::ptrdiff_t>(length));
                                     answer(connection, std::move(request));
                                 });
            });
    }

    void answer(const std::shared_ptr<Connection>& connection, Request request) {
        Answer answer{.status = status_};
        {
            std::lock_guard lock(mutex_);
            if (responder_) {
                answer = responder_(request);
            }
            requests_.push_back(std::move(request));
            if (answer.hold) {
                held_.push_back(connection);
                return;
            }
        }
        const int status = answer.status;
        connection->response =
            "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
            "\r\nContent-Length: " + std::to_string(answer.body.size()) +
            "\r\nContent-Type: " + answer.contentType + "\r\nConnection: close\r\n" +
            (status / 100 == 3 ? "Location: /moved\r\n" : "") + "\r\n" + answer.body;
        asio::async_write(connection->socket, asio::buffer(connection->response),
                          [connection](std::error_code, size_t) {
                              std::error_code ignored;
                              connection->socket.shutdown(asio::ip::tcp::socket::shutdown_both,
                                                          ignored);
                          });
    }

    static const char* reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 301:
                return "Moved Permanently";
            case 401:
                return "Unauthorized";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    std::atomic<int> status_;
    mutable std::mutex mutex_;
    std::vector<std::string> requestLines_;
    std::vector<Request> requests_;
    Responder responder_;
    std::vector<std::shared_ptr<Connection>> held_;
    std::thread thread_;
};

}  // namespace orvex::testing
