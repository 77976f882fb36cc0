#pragma once

#include <string>

#include "fake_service/fake_service.hpp"

namespace quillmere::testing {

struct EndpointReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// The service's own answer to a recorded request, reading and changing the state.
EndpointReply answer_from_state(FakeState& state, const RecordedRequest& request);

}  // namespace quillmere::testing
