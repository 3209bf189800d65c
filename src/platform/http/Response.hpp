// The answer a handler builds; the server frames it (Content-Length, Connection, Date) when it writes it.
#pragma once

#include "platform/http/Headers.hpp"
#include "platform/http/HeldBytes.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

class Response {
 public:
  int status() const { return status_; }
  void setStatus(int status) { status_ = status; }

  const Headers& headers() const { return headers_; }
  // Replaces any field of that name.
  void setHeader(std::string name, std::string value) { headers_.set(std::move(name), std::move(value)); }
  void addHeader(std::string name, std::string value) { headers_.add(std::move(name), std::move(value)); }
  std::optional<std::string_view> header(std::string_view name) const { return headers_.get(name); }

  const std::string& body() const { return body_; }
  void setBody(std::string body) { body_ = std::move(body); }
  // Moves the body out, for the server as it writes the answer.
  std::string takeBody() { return std::move(body_); }

  // The share of the held bytes that the body stands for, which copies of the answer hold together; the
  // server keeps it until the answer is written.
  void holdWith(HeldBytes share) { held_ = std::make_shared<HeldBytes>(std::move(share)); }
  std::shared_ptr<HeldBytes> takeHeld() { return std::move(held_); }

  // False for an answer to HEAD: the body's length is announced, its bytes are not sent.
  bool sendsBody() const { return sendsBody_; }
  void setSendsBody(bool sendsBody) { sendsBody_ = sendsBody; }

 private:
  int status_ = 200;
  Headers headers_;
  std::string body_;
  std::shared_ptr<HeldBytes> held_;
  bool sendsBody_ = true;
};

}  // namespace quorvane::platform::http
