#include "cli/MetricsServer.h"

#include <httplib.h>

#include <charconv>

bool parseListenAddress(const std::string& text, std::string& address, int& port, std::string& error) {
  const std::size_t colon = text.rfind(':');
  address = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
  const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
  const auto [end, result] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (address.empty() || result != std::errc() || end != portText.data() + portText.size() || port < 1 ||
      port > 65535) {
    error = "--metrics takes ADDR:PORT or PORT, not '" + text + "'";
    return false;
  }
  return true;
}

MetricsServer::MetricsServer(std::function<std::string()> page) : page_(std::move(page)) {}

MetricsServer::~MetricsServer() { stop(); }

bool MetricsServer::start(const std::string& address, int port) {
  server_ = std::make_unique<httplib::Server>();
  server_->Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(page_(), "text/plain; version=0.0.4; charset=utf-8");
  });
  if (!server_->bind_to_port(address, port)) {
    error_ = "cannot listen on " + address + ":" + std::to_string(port);
    server_.reset();
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

void MetricsServer::stop() {
  if (!server_) return;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}
