-- A branch's first upload of 50,000 rows went from about 4 s to 7 s once the
-- one-line texts were cleaned on the server: every row of every device
-- write was turned into JSON and run through three regular expressions a
-- column, though nearly every text arrives clean from the device's own store.
-- The cleaning now runs only for a row whose named texts hold something it
-- would change: a control character, a line or paragraph separator, a
-- bidirectional embedding, override or isolate, or a blank at either end.
-- Those are exactly the characters private.one_line removes or replaces, so
-- a row that does not match would come out of it unchanged.

drop trigger clean on public.readers;
create trigger clean before insert or update on public.readers for each row
  when (new.name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
     or new.seal_no ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('name', 'seal_no');

drop trigger clean on public.reader_rows;
create trigger clean before insert or update on public.reader_rows for each row
  when (new.reader_name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
     or new.seal_no ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('reader_name', 'seal_no');

drop trigger clean on public.payments;
create trigger clean before insert or update on public.payments for each row
  when (new.owner_name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
     or new.account_no ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
     or new.cashier_name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('owner_name', 'account_no', 'cashier_name');

drop trigger clean on public.costs;
create trigger clean before insert or update on public.costs for each row
  when (new.account_no ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
     or new.name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
     or new.meter_size ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('account_no', 'name', 'meter_size');

drop trigger clean on public.bills;
create trigger clean before insert or update on public.bills for each row
  when (new.account_no ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('account_no');

drop trigger clean on public.bill_edits;
create trigger clean before insert or update on public.bill_edits for each row
  when (new.edited_by_name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('edited_by_name');

drop trigger clean on public.reader_days;
create trigger clean before insert or update on public.reader_days for each row
  when (new.audited_by_name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('audited_by_name');

drop trigger clean on public.branches;
create trigger clean before insert or update on public.branches for each row
  when (new.name ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('name');

drop trigger clean on public.notices;
create trigger clean before insert or update on public.notices for each row
  when (new.title ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')
  execute function private.clean_lines('title');
