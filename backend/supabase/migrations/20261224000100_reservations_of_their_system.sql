-- A reservation written by a device lies in a register of its own system.
--
-- The device looks a number up in the branch's ranges of its prefix and of
-- the book's system (ordinary or violations), and refuses an ordinary number
-- in a violations book and a "959" number in an ordinary one. The server
-- matched the branch, the prefix and the serial only: a booker's reservation
-- of an ordinary number filed with overruns = 1 was stored, and so was a
-- violations number filed with overruns = 0; the wrong row then blocked the
-- number (one live reservation per number) and showed in the other book.
-- The server now checks as the device does, with the device's own texts
-- (23514, no request value in them): the number's system against the
-- row's, then a live range of the branch of the same prefix and system.
-- An update that keeps both the number and the system passes, as before.

create function private.in_branch_registers(account text, branch text, ov integer) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (
    select 1 from public.account_ranges r
    where r.branch_id = branch and not r.deleted and r.overruns = ov
      and r.prefix = left(account, 6)
      and r.from_serial <= substr(account, 7, 5)::bigint
      and r.to_serial >= substr(account, 7, 5)::bigint)
$$;

create or replace function private.check_reservation() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if private.role_for_rows() not in ('branch', 'reader', 'auditor', 'booker') then
    return new; -- the server's own writes
  end if;
  if tg_op = 'UPDATE' and new.account_no is not distinct from old.account_no
     and new.overruns is not distinct from old.overruns then
    return new;
  end if;
  if new.account_no !~ '^[0-9]{12}$' or not private.luhn_valid(new.account_no) then
    raise exception using errcode = '23514', message = 'رقم الحساب غير صحيح — تأكّد من أرقامه';
  end if;
  if new.overruns = 1 and left(new.account_no, 3) <> '959' then
    raise exception using errcode = '23514', message = 'حساب أصولي (59) — ليس من التجاوزات';
  end if;
  if new.overruns <> 1 and left(new.account_no, 3) = '959' then
    raise exception using errcode = '23514', message = 'حساب تجاوز (959) — ليس من الأصولي';
  end if;
  -- branch_id is the caller's own by now (the stamp trigger runs first).
  if not private.in_branch_registers(new.account_no, new.branch_id, new.overruns) then
    raise exception using errcode = '23514', message = 'الحساب غير موجود في سجلات ح.ط لفرعك';
  end if;
  return new;
end $$;

drop function private.in_branch_registers(text, text);
revoke execute on function private.in_branch_registers(text, text, integer) from public;
