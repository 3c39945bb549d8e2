// A stand-in for the code-hosting service's two device-flow endpoints, for the back-end tests.
// Listens on 127.0.0.1 (port from argv[2], 0 for any) and prints the port on its first line.
// The client id chooses the answer: "html" gets an HTML error page, "bad" a 400 JSON error,
// anything else the normal flow (pending, slow_down, then a token). /redirect answers a 302.
// /_requests (any method) answers every request received so far, in order, and every JSON
// answer of the normal flow carries the request it answers as "_request".
import http from 'node:http';

const received = [];
let polls = 0;

function send(res, status, type, body) {
  res.writeHead(status, { 'Content-Type': type });
  res.end(body);
}

const server = http.createServer((req, res) => {
  if (req.url === '/_requests') {
    send(res, 200, 'application/json', JSON.stringify(received));
    return;
  }
  let body = '';
  req.setEncoding('utf8');
  req.on('data', (chunk) => (body += chunk));
  req.on('end', () => {
    const request = {
      method: req.method,
      path: req.url,
      body,
      accept: req.headers.accept ?? '',
      userAgent: req.headers['user-agent'] ?? '',
      contentType: req.headers['content-type'] ?? '',
    };
    received.push(request);
    const clientId = new URLSearchParams(body).get('client_id');
    if (req.method !== 'POST') return send(res, 405, 'text/plain', 'method not allowed');
    if (clientId === 'html')
      return send(res, 503, 'text/html', '<!doctype html><title>Unicorn</title><p>No.</p>');
    if (clientId === 'bad')
      return send(
        res,
        400,
        'application/json',
        JSON.stringify({ error: 'unsupported_grant_type', error_description: 'bad grant' }),
      );
    if (req.url === '/login/device/code')
      return send(
        res,
        200,
        'application/json',
        JSON.stringify({
          device_code: 'dc_0123456789abcdef',
          user_code: 'WDJB-MJHT',
          verification_uri: 'https://github.com/login/device',
          expires_in: 900,
          interval: 5,
          _request: request,
        }),
      );
    if (req.url === '/login/oauth/access_token') {
      polls += 1;
      const answer =
        polls === 1
          ? { error: 'authorization_pending' }
          : polls === 2
            ? { error: 'slow_down', interval: 10 }
            : {
                access_token: 'gho_fakeTokenFromTheDeviceFlow01',
                token_type: 'bearer',
                scope: 'repo',
              };
      return send(res, 200, 'application/json', JSON.stringify({ ...answer, _request: request }));
    }
    if (req.url === '/redirect') {
      res.writeHead(302, {
        Location: 'http://127.0.0.2/elsewhere',
        'Content-Type': 'application/json',
      });
      return res.end('{"redirected":true}');
    }
    send(res, 404, 'application/json', '{"message":"Not Found"}');
  });
});

server.listen(Number(process.argv[2] ?? 0), '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
});
