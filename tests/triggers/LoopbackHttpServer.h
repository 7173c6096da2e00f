#pragma once

#include <asio.hpp>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {

// A real HTTP server on 127.0.0.1 for tests of network clients: it answers every request at once
// with the status it is given, an empty body and "Connection: close", and remembers each request
// line ("HEAD / HTTP/1.1"). Its own thread serves; the test thread sets the status and reads the
// requests.
class LoopbackHttpServer {
  public:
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
    std::vector<std::string> requestLines() const {
        std::lock_guard lock(mutex_);
        return requestLines_;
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
            [this, connection](std::error_code error, size_t) {
                if (error) {
                    return;
                }
                std::istream stream(&connection->request);
                std::string line;
                std::getline(stream, line);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                {
                    std::lock_guard lock(mutex_);
                    requestLines_.push_back(line);
                }
                const int status = status_;
                connection->response = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n" +
                                       (status / 100 == 3 ? "Location: /moved\r\n" : "") + "\r\n";
                asio::async_write(connection->socket, asio::buffer(connection->response),
                                  [connection](std::error_code, size_t) {
                                      std::error_code ignored;
                                      connection->socket.shutdown(
                                          asio::ip::tcp::socket::shutdown_both, ignored);
                                  });
            });
    }

    static const char* reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 301:
                return "Moved Permanently";
            case 404:
                return "Not Found";
            default:
                return "Status";
        }
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    std::atomic<int> status_;
    mutable std::mutex mutex_;
    std::vector<std::string> requestLines_;
    std::thread thread_;
};

}  // namespace orvex::testing
