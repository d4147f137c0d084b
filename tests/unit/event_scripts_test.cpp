/*
 * Pins the JavaScript text built for page events: the call that delivers one event, the batch that
 * delivers several, and the subscription script that records a listener. Delivery scripts are
 * compared whole, so even a changed space fails the test, while the subscription script is
 * searched for the fragments that carry its values.
 */
#include "bridge/events/event_scripts.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(EventScripts, DeliveryScriptIsTheFixedFormWithTheNameQuotedAndThePayloadVerbatim) {
  struct Case {
    const char* event;
    const char* payload;
    std::vector<std::uint32_t> ids;
    const char* script;
  };
  // The payload is already JSON and goes in as it stands, so null stays null and "dark" keeps its
  // own quotes. An empty id list still gives [], and 4294967295, the largest 32-bit unsigned id,
  // must not print as -1.
  const Case cases[] = {
      {"shell://resize",
       R"({"width":1440,"height":900})",
       {3, 7},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: 'shell://resize', payload: {\"width\":1440,\"height\":900}}, [3,7]) "
       "})()"},
      {"deal:signed",
       "null",
       {},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: 'deal:signed', payload: null}, []) })()"},
      {"",
       R"("dark")",
       {4294967295u},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: '', payload: \"dark\"}, [4294967295]) })()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(deliveryScript(c.event, c.payload, c.ids), c.script);
  }
}

TEST(EventScripts, ABatchCallsTheDeliveryFunctionOncePerRaiseInOrderEachInItsOwnTry) {
  const auto payload = [](const char* json) { return std::make_shared<const std::string>(json); };
  const std::vector<BatchedRaise> one = {{"deal", payload("1"), {3}}};
  // A batch of one is the plain delivery script, without a try block.
  EXPECT_EQ(deliveryBatchScript(one), deliveryScript("deal", "1", {3}));
  const std::vector<BatchedRaise> three = {{"deal", payload("1"), {3, 4}},
                                           {"deal", payload("null"), {}},
                                           {"shell://move", payload("{}"), {5}}};
  // Three raises share one lookup of the function. A throw in one is caught in its own block, so
  // the raises after it still run.
  EXPECT_EQ(deliveryBatchScript(three),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "if (!fn) return; "
            "try { fn({event: 'deal', payload: 1}, [3,4]) } catch (e) {} "
            "try { fn({event: 'deal', payload: null}, []) } catch (e) {} "
            "try { fn({event: 'shell://move', payload: {}}, [5]) } catch (e) {} "
            "})()");
}

TEST(EventScripts, SubscriptionScriptCarriesItsValuesOnlyThroughJsonParse) {
  const std::string script =
      subscriptionScript("shell://close-requested", 12,
                         EventTarget::labelled(EventTarget::Kind::Window, "it's"), 4000000000u);
  EXPECT_NE(script.find("const event = JSON.parse('\"shell://close-requested\"');"),
            std::string::npos);
  EXPECT_NE(script.find("Object.defineProperty(table[event], JSON.parse('12'), {"),
            std::string::npos);
  // The label's apostrophe becomes \' because the JSON sits inside a single-quoted literal. The
  // handler id lies above the signed 32-bit maximum, 2147483647.
  EXPECT_NE(script.find("value: { target: JSON.parse('{\"kind\":\"Window\",\"label\":\"it\\'s\"}'),"
                        " handlerId: JSON.parse('4000000000') },"),
            std::string::npos);
  EXPECT_NE(script.find("configurable: true"), std::string::npos);
  // A leftover marker would mean that a placeholder was not filled in.
  EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
}

}  // namespace
}  // namespace marovel
